#!/bin/sh
# Usage: check-install.sh CMAKE BUILD_DIR [PYTHON]
# The README's install and uninstall, as it writes them, from BUILD_DIR
# into a home of the test's own, whose path has a blank and a non-ASCII
# letter: each program and its page are written, then removed; a file of the
# user's beside them stays; a second uninstall says there is nothing left to
# remove. A staged install (DESTDIR) is removed from the stage, with the same
# DESTDIR; without a manifest, the uninstall fails and says that nothing was
# installed. The build's own install_manifest.txt, the record of an install
# of the user's, is put back as it was, so that its uninstall still removes
# what it lists. CI's user stage runs it as an ordinary user.
set -eu
cmake=$1 build=$(cd "$2" && pwd) python=${3:-python3}
root=$(cd "$(dirname "$0")/.." && pwd)
manifest="$build/install_manifest.txt"
scratch=$(mktemp -d)
if [ -e "$manifest" ]; then
  cp -p "$manifest" "$scratch/manifest"
fi
restore() {
  if [ -e "$scratch/manifest" ]; then
    mv "$scratch/manifest" "$manifest"
  else
    rm -f "$manifest"
  fi
  rm -rf "$scratch"
}
trap restore EXIT
install=$(cd "$root" && "$python" scripts/docs --command install)
uninstall=$(cd "$root" && "$python" scripts/docs --command uninstall)
# The README's lines name the build its first command makes, from the
# clone's root, and the home's ~/.local: here both stand for this test's.
home="$scratch/home ü"
mkdir -p "$scratch/clone/build" "$home"
ln -s "$build" "$scratch/clone/build/programs"
readme() {
  (cd "$scratch/clone" && HOME=$home PATH="$(dirname "$cmake"):$PATH" sh -euc "$1")
}
prefix="$home/.local"

readme "$install" >/dev/null
mkdir -p "$prefix"
written=$(find "$prefix" -type f | wc -l)
programs=$(grep -cv '^#' "$root/programs.txt")
if [ "$written" -ne $((2 * programs)) ]; then
  echo "the README's install (<!-- command: install -->: $install) wrote $written files" \
    "under ~/.local, not the $programs programs and their $programs pages:"
  find "$prefix" -type f
  exit 1
fi
echo mine >"$prefix/bin/mine"
readme "$uninstall"
left=$(find "$prefix" -type f)
if [ "$left" != "$prefix/bin/mine" ]; then
  echo "after the README's uninstall (<!-- command: uninstall -->: $uninstall), these" \
    "files are left, where only bin/mine should be:"
  echo "$left"
  exit 1
fi
again=$(readme "$uninstall")
case $again in
  *"Nothing left to remove"*) ;;
  *)
    echo "a second uninstall did not say that nothing is left to remove:"
    echo "$again"
    exit 1
    ;;
esac

stage="$scratch/stage"
DESTDIR="$stage" "$cmake" --install "$build" --prefix /usr >/dev/null
DESTDIR="$stage" "$cmake" --build "$build" --target uninstall >/dev/null
if [ -n "$(find "$stage" -type f)" ]; then
  echo "the uninstall with DESTDIR left files in the stage:"
  find "$stage" -type f
  exit 1
fi

rm "$manifest"
if none=$("$cmake" --build "$build" --target uninstall 2>&1); then
  echo "an uninstall without install_manifest.txt succeeded"
  exit 1
fi
case $none in
  *"Nothing to remove: there is no"*) ;;
  *)
    echo "an uninstall without install_manifest.txt did not say so:"
    echo "$none"
    exit 1
    ;;
esac
