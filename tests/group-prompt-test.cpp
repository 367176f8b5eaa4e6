#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "answers.hpp"
#include "harness.hpp"

namespace group_prompt_test {

using answers::group_prompt::answer;

// `head`, then `count` times `digit`, then `tail`.
std::string numeral(const char* head, std::size_t count, char digit, const char* tail)
{
    return std::string(head).append(count, digit).append(tail);
}

using group_prompt = ProgramTest;

TEST_P(group_prompt, WritesExactly)
{
    expect_row(program("group-prompt"), GetParam());
}

// "%i" takes the base from the prefix and stops at the first character that
// does not belong to the number, which it leaves unread.
// clang-format off
const Row bases_rows[] = {
    Row{"octal", "010\n", answer("8")},
    Row{"octal_stops_at_8", "08\n", answer("0"), "8\n"},
    Row{"hexadecimal", "0x1A\n", answer("26")},
    Row{"hexadecimal_capital_x", "0X1a\n", answer("26")},
    Row{"negative", "-3\n", answer("-3")},
    Row{"negative_hexadecimal", "-0x10\n", answer("-16")},
    Row{"plus_sign", "+5\n", answer("5")},
    Row{"letters_after", "12abc\n", answer("12"), "abc\n"},
    Row{"newline_after", "7\nfoo", answer("7"), "\nfoo"},
    Row{"blank_after", "  42 x", answer("42"), " x"},
    Row{"hexadecimal_stops_at_g", "0x1g", answer("1"), "g"},
    Row{"exponent_not_read", "1e3\n", answer("1")},
    Row{"octal_stops_at_b", "0b1\n", answer("0"), "b1\n"},
    Row{"zero_then_y_no_prefix", "0y5\n", answer("0"), "y5\n"},
    Row{"blank_lines_first", "\n \n\t 42\n", answer("42")},
    Row{"no_final_newline", "42", answer("42")},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Bases, group_prompt, testing::ValuesIn(bases_rows), param_name);

// Nothing readable leaves the number at 0.
// clang-format off
const Row nothing_read_rows[] = {
    Row{"end_of_input", "", answer("0")},
    Row{"word", "sieben\n", answer("0")},
    Row{"sign_alone", "- 5\n", answer("0"), " 5\n"},
    Row{"sorts_below_the_signs", "!5\n", answer("0"), "!5\n"},
    Row{"two_signs", "+-1", answer("0"), "-1"},
    Row{"prefix_alone", "0x\n", answer("0"), "\n"},
    Row{"prefix_then_g", "0xg", answer("0"), "g"},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(NothingRead,
                         group_prompt,
                         testing::ValuesIn(nothing_read_rows),
                         param_name);

// A number beyond the 32-bit range is answered with the nearest 32-bit value.
// clang-format off
const Row range_rows[] = {
    Row{"largest", "2147483647\n", answer("2147483647")},
    Row{"above_largest", "2147483648\n", answer("2147483647")},
    Row{"far_above", "99999999999999999999\n", answer("2147483647")},
    Row{"hexadecimal_above", "0x80000000\n", answer("2147483647")},
    Row{"smallest", "-2147483648\n", answer("-2147483648")},
    Row{"below_smallest", "-2147483649\n", answer("-2147483648")},
    Row{"far_below", "-99999999999999999999\n", answer("-2147483648")},
    Row{"leading_zeros", "000000000000000000000000000042\n", answer("34")},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Range, group_prompt, testing::ValuesIn(range_rows), param_name);

// A numeral of any length is read to its end, as "%i" reads it.
// clang-format off
const Row long_numerals_rows[] = {
    Row{"octal_after_5000_zeros", numeral("", 5000, '0', "42\n"), answer("34")},
    Row{"negative_after_5000_zeros", numeral("-", 5000, '0', "1\n"), answer("-1")},
    Row{"hexadecimal_after_5000_zeros", numeral("0x", 5000, '0', "1A\n"), answer("26")},
    Row{"decimal_5000_digits", numeral("", 5000, '9', "\n"), answer("2147483647")},
    Row{"negative_5000_digits", numeral("-", 5000, '9', "\n"), answer("-2147483648")},
    Row{"octal_stops_at_9", numeral("", 5000, '0', "19\n"), answer("1")},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(LongNumerals,
                         group_prompt,
                         testing::ValuesIn(long_numerals_rows),
                         param_name);

// Every digit passes through the program and none is kept: after 64 MiB of
// zeros, piped in while the program reads, it holds under 16 MiB, and the 7
// that ends the numeral is still read. The peak is the program's own since it
// started, which the kernel keeps while the program waits for more input.
TEST(group_prompt_memory, LongNumeralInBoundedMemory)
{
#ifndef __linux__
    GTEST_SKIP() << "a running program's peak memory is read from /proc, which is Linux's";
#endif
#ifdef TESTS_EMULATOR
    GTEST_SKIP() << "the program runs under " TESTS_EMULATOR
                    ", whose own memory counts in the peak";
#endif
    int keyboard[2] = {-1, -1};
    ASSERT_EQ(0, pipe(keyboard));
    keep_from_programs(keyboard[0]);
    keep_from_programs(keyboard[1]);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(nullptr, out);
    Child child(program("group-prompt").path,
                Launch{.in = keyboard[0], .out = fileno(out), .err = STDERR_FILENO});
    ASSERT_GT(child.pid(), 0);

    const std::string zeros(1 << 20, '0');
    for (int megabyte = 0; megabyte < 64; ++megabyte) {
        ASSERT_TRUE(feed(child, keyboard[1], zeros)) << "after " << megabyte << " MiB";
    }
    // Waits until the program has taken every zero out of the pipe.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int unread = 1;
    while (ioctl(keyboard[0], FIONREAD, &unread) == 0 && unread > 0) {
        ASSERT_FALSE(child.ended()) << "group-prompt ended before it read all its input";
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "group-prompt stopped reading";
        usleep(1000);
    }
    std::ifstream status("/proc/" + std::to_string(child.pid()) + "/status");
    long peak_kib = -1;
    for (std::string field; status >> field;) {
        if (field == "VmHWM:") {
            status >> peak_kib;
        }
    }
    ASSERT_TRUE(feed(child, keyboard[1], "7\n"));
    close(keyboard[1]);
    close(keyboard[0]);
    const int wait_status = child.wait();

    EXPECT_GT(peak_kib, 0);
    EXPECT_LT(peak_kib, 16 * 1024);
    EXPECT_EQ("exit status 0", ending(wait_status));
    std::rewind(out);
    char answer_text[128] = "";
    const std::size_t count = std::fread(answer_text, 1, sizeof answer_text - 1, out);
    EXPECT_PRED_FORMAT2(
        same_text, answers::group_prompt::prompt + answer("7"), std::string(answer_text, count));
    std::fclose(out);
}

} // namespace group_prompt_test
