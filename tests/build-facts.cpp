// Says how the programs beside it were built, as their compiler and C
// library see it: the tests ask this program rather than read the flags,
// which a packager's, a preset's and a toolchain's each set in their own
// way. Built with every option of the programs and none of its own.
#include <cerrno>
#include <cstdio>
#include <cstring>

// GCC says it builds with AddressSanitizer by a macro, Clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER 1
#endif
#endif

namespace {

const char* yes(bool fact)
{
    return fact ? "yes" : "no";
}

} // namespace

int main()
{
#ifdef __OPTIMIZE__
    constexpr bool optimised = true;
#else
    constexpr bool optimised = false;
#endif
    // The GNU library fortifies printf in C++ through __va_arg_pack, which
    // only GCC has, and only where it optimises.
#if defined(__USE_FORTIFY_LEVEL) && __USE_FORTIFY_LEVEL > 0 && defined(__va_arg_pack)
    constexpr bool fortified = true;
#else
    constexpr bool fortified = false;
#endif
#ifdef __GLIBC__
    constexpr bool gnu_libc = true;
#else
    constexpr bool gnu_libc = false;
#endif
#ifdef ADDRESS_SANITIZER
    constexpr bool address_sanitizer = true;
#else
    constexpr bool address_sanitizer = false;
#endif
    std::printf("optimised %s\n", yes(optimised));
    std::printf("fortified %s\n", yes(fortified));
    std::printf("gnu_libc %s\n", yes(gnu_libc));
    std::printf("address_sanitizer %s\n", yes(address_sanitizer));
    // The causes a program names, in its own C library's words.
    const struct {
        const char* name;
        int number;
    } causes[] = {{"EAGAIN", EAGAIN},
                  {"EBADF", EBADF},
                  {"EIO", EIO},
                  {"EISDIR", EISDIR},
                  {"ENOMEM", ENOMEM},
                  {"ENOSPC", ENOSPC},
                  {"ENOTCONN", ENOTCONN},
                  {"EPIPE", EPIPE}};
    for (const auto& cause : causes) {
        std::printf("%s %s\n", cause.name, std::strerror(cause.number));
    }
    return 0;
}
