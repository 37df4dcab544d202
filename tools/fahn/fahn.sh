# fahn: runs FAHN and, when a find was answered with j or y at a jump prompt (-j), changes the
# shell's directory to the find's directory. For bash, zsh, dash and other POSIX shells; source
# this file from ~/.bashrc, ~/.zshrc or the file that ENV names:
#
#     . /usr/local/share/klockwarden/fahn.sh
#
# A program cannot change its parent shell's directory, so FAHN writes the directory into the
# file that FAHN_JUMP_FILE names, and this function changes to it afterwards. The file is opened
# on descriptor 9 and removed at once, before FAHN starts: FAHN writes through /dev/fd/9, and a
# run ended by Ctrl-C leaves nothing behind. (zsh keeps its own $status, hence the prefixed names.)
fahn() {
    local _fahn_file _fahn_dir _fahn_status
    _fahn_file=$(mktemp "${TMPDIR:-/tmp}/fahn-jump.XXXXXX") || return
    {
        rm -f -- "$_fahn_file"
        FAHN_JUMP_FILE=/dev/fd/9 command fahn "$@"
        _fahn_status=$?
        # The file holds the path without a line end; the x keeps trailing line feeds of a name.
        _fahn_dir=$(cat <&9; printf x)
    } 9<>"$_fahn_file"
    _fahn_dir=${_fahn_dir%x}
    if [ -n "$_fahn_dir" ]; then
        # FAHN leaves the answered prompt without a line end; the prompt of the shell follows.
        printf '\n'
        cd -- "$_fahn_dir" || return
    fi
    return "$_fahn_status"
}
