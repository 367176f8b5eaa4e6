# Sourced by a stage that builds with Zig (.ci/musl/run, .ci/macos/run), with
# the stage's name: installs Zig (.ci/zig/install) and sets what its builds
# need. Zig keeps the libraries it builds for a target (musl, libc++) in its
# global cache, in the user's cache folder; what it compiles of the project
# goes into a local cache that each run starts empty, so that every warning
# shows. Where CI puts ccache in front, a hit gives back the warnings with
# the object.
# shellcheck shell=bash
ZIG=$(.ci/zig/install)
ZIG_LOCAL_CACHE_DIR=$PWD/build/zig-cache-$1
export ZIG ZIG_LOCAL_CACHE_DIR
rm -rf "$ZIG_LOCAL_CACHE_DIR"
