# fahn: runs FAHN and, when a find was answered with j or y at a jump prompt (-j), changes the
# shell's directory to the find's directory. For bash, zsh, dash and other POSIX shells (fish has
# fahn.fish); source this file from ~/.bashrc, ~/.zshrc or the file that ENV names:
#
#     . /usr/local/share/klockwarden/fahn.sh
#
# A program cannot change its parent shell's directory, so FAHN writes the directory into the
# file that FAHN_JUMP_FILE names, and this function changes to it afterwards. The file is opened
# on descriptor 9 and removed at once, before FAHN starts: FAHN writes through /dev/fd/9, and a
# run ended by Ctrl-C leaves nothing behind. Where no temporary file can be made (TMPDIR missing
# or full), FAHN searches all the same, and a jump changes only FAHN's own directory. (zsh keeps
# its own $status, hence the prefixed names.)
fahn() {
    local _fahn_file _fahn_dir _fahn_status
    if ! _fahn_file=$(mktemp "${TMPDIR:-/tmp}/fahn-jump.XXXXXX"); then
        command fahn "$@"
        return
    fi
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
        _fahn_cd "$_fahn_dir" || return
    fi
    return "$_fahn_status"
}

# Changes to a directory in steps that cd can take: FAHN finds directories at any depth, but cd
# in bash and dash takes a path of at most 4096 bytes. Each step is at most 1000 characters of
# whole names, taken relative to the step before and physically (-P), so that neither the shell's
# idea of $PWD nor CDPATH is asked. When a step fails, the shell goes back where it was.
_fahn_cd() {
    [ -z "${ZSH_VERSION-}" ] || emulate -L sh
    local IFS=/ _fahn_step=. _fahn_name _fahn_from=$PWD _fahn_glob=
    case $1 in /*) _fahn_step=/ ;; esac
    case $- in *f*) ;; *) _fahn_glob=1 ;; esac
    set -f
    set -- ${1#/}
    [ -z "$_fahn_glob" ] || set +f
    for _fahn_name; do
        if [ $((${#_fahn_step} + ${#_fahn_name})) -ge 1000 ]; then
            if ! cd -P -- "$_fahn_step"; then
                cd -P -- "$_fahn_from"
                return 1
            fi
            _fahn_step=.
        fi
        _fahn_step=${_fahn_step%/}/$_fahn_name
    done
    cd -P -- "$_fahn_step" || { cd -P -- "$_fahn_from"; return 1; }
}
