# bash completion for delvekit, delvekit-search and delvekit-build: subcommands and
# options, file names by the extension each argument expects, and for
# `delvekit-search CFGBASE DRIVE --terms` the index names that --list-indexes gives for the
# database on the line. Installed once under each program's name.

# The words of the line with "X=DIR" kept whole (bash splits words at "="): sets
# _dk_words, _dk_cword, _dk_cur (the current word whole) and _dk_head (the part of it that
# bash does not replace).
_dk_line() {
    _dk_words=()
    _dk_cword=0
    local i w joined=0
    for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
        w=${COMP_WORDS[i]}
        if [[ $w == "=" || $joined == 1 ]] && ((${#_dk_words[@]} > 0)) && ((i > 1)); then
            _dk_words[-1]+=$w
            [[ $w == "=" ]] && joined=1 || joined=0
        else
            _dk_words+=("$w")
            joined=0
        fi
        ((i == COMP_CWORD)) && _dk_cword=$((${#_dk_words[@]} - 1))
    done
    _dk_cur=${_dk_words[_dk_cword]}
    local raw=${COMP_WORDS[COMP_CWORD]}
    [[ $raw == "=" ]] && raw=
    _dk_head=${_dk_cur%"$raw"}
}

# Adds the words of $1 that begin with the current word.
_dk_words_of() {
    local w
    for w in $1; do
        [[ $w == "$_dk_cur"* ]] && COMPREPLY+=("${w#"$_dk_head"}")
    done
}

# Adds file names ending in one of the extensions (any case) and directories.
_dk_files() {
    local IFS=$'\n' f lower
    compopt -o filenames 2>/dev/null || true
    for f in $(compgen -f -- "$_dk_cur"); do
        if [[ -d $f ]]; then
            COMPREPLY+=("$f")
            continue
        fi
        lower=${f,,}
        local ext
        for ext in "$@"; do
            if [[ $ext == "*" || $lower == *".$ext" ]]; then
                COMPREPLY+=("$f")
                break
            fi
        done
    done
}

_dk_dirs() {
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null || true
    COMPREPLY+=($(compgen -d -- "$_dk_cur"))
}

# CFGBASE: the configuration files of the current directory without ".cfg".
_dk_cfgbase() {
    local f
    for f in *.cfg *.CFG; do
        [[ -f $f ]] || continue
        f=${f%.*}
        [[ $f == "$_dk_cur"* ]] && COMPREPLY+=("$f")
    done
}

# Directories for the current word after its first $1 characters ("E=", "/P="), each
# with $2 after it.
_dk_dirs_after() {
    local IFS=$'\n' d lead=${_dk_cur:0:$1}
    compopt -o filenames -o nospace 2>/dev/null || true
    for d in $(compgen -d -- "${_dk_cur:$1}"); do
        d="$lead$d$2"
        COMPREPLY+=("${d#"$_dk_head"}")
    done
}

# DRIVE: a letter, or X=DIR with DIR a directory.
_dk_drive() {
    if [[ $_dk_cur == [A-Za-z]=* ]]; then
        _dk_dirs_after 2 /
    else
        compopt -o nospace 2>/dev/null || true
        _dk_words_of "E= C= D= F= G="
    fi
}

# The positional arguments before the current word (options and their values aside);
# $1 lists the options that take a value.
_dk_positionals() {
    _dk_pos=()
    local i w
    for ((i = 1; i < _dk_cword; i++)); do
        w=${_dk_words[i]}
        if [[ " $1 " == *" $w "* ]]; then
            ((i++))
        elif [[ $w != -* ]]; then
            _dk_pos+=("$w")
        fi
    done
}

_delvekit() {
    COMPREPLY=()
    _dk_line
    if [[ $_dk_cur == -* ]]; then
        _dk_words_of "--help --version"
        return
    fi
    _dk_positionals ""
    case ${#_dk_pos[@]} in
        0) _dk_cfgbase ;;
        1) _dk_drive ;;
        *)
            if [[ $_dk_cur == /P=* || $_dk_cur == /G=* ]]; then
                _dk_dirs_after 3 /
            else
                compopt -o nospace 2>/dev/null || true
                _dk_words_of "/B /M= /P= /N= /D= /G= /L="
            fi
            ;;
    esac
}

# The index names of the database on the line, one a line (names may hold blanks).
_dk_indexes() {
    local cfg=$1 drive=$2
    [[ -n $cfg && -n $drive ]] || return
    delvekit-search "$cfg" "$drive" --list-indexes 2>/dev/null | cut -f1
}

_delvekit_search() {
    COMPREPLY=()
    _dk_line
    local options="--query --save --list-indexes --terms --limit --count --addresses --output --format --help --version"
    local with_value="--query --save --terms --limit --output --format"
    local prev=${_dk_words[_dk_cword - 1]}
    _dk_positionals "$with_value"
    case $prev in
        --save) _dk_files set; return ;;
        --output) _dk_files "*"; COMPREPLY+=(-); return ;;
        --format) _dk_words_of "text tsv json"; return ;;
        --query | --limit) return ;;
        --terms)
            local IFS=$'\n' name quoted
            for name in $(_dk_indexes "${_dk_pos[0]}" "${_dk_pos[1]}"); do
                [[ ${name^^} == "${_dk_cur^^}"* ]] || continue
                printf -v quoted '%q' "$name"
                COMPREPLY+=("$quoted")
            done
            return
            ;;
    esac
    if [[ $_dk_cur == -* ]]; then
        _dk_words_of "$options"
        return
    fi
    case ${#_dk_pos[@]} in
        0) _dk_cfgbase ;;
        1) _dk_drive ;;
        2) _dk_files set; _dk_words_of "$options" ;;
    esac
}

_delvekit_build() {
    COMPREPLY=()
    _dk_line
    local commands="build infer check skips help generate"
    if ((_dk_cword == 1)); then
        _dk_words_of "$commands --help --version"
        return
    fi
    local command=${_dk_words[1]} prev=${_dk_words[_dk_cword - 1]} options=
    case $command in
        build) options="--def -o --format --delimiter --base --title --memory --threads --cut-long-fields --lenient --quiet --encoding --keep-accents --help" ;;
        infer) options="-o --format --delimiter --lenient --help" ;;
        check) options="--root --strict --help" ;;
        skips) options="--root --quiet --help" ;;
        help) options="-o --help" ;;
        generate) options="--records --seed --vocabulary -o --definition --base --no-year-table --help" ;;
        *) return ;;
    esac
    case $prev in
        --def | --definition) _dk_files def; return ;;
        --root) _dk_dirs; return ;;
        --format) _dk_words_of "tagged csv dictd jsonl folder"; return ;;
        --encoding) _dk_words_of "auto cp437 utf-8"; return ;;
        --delimiter) _dk_words_of ", ; tab |"; return ;;
        --base | --title | --memory | --threads | --records | --seed | --vocabulary) return ;;
        -o)
            case $command in
                build) _dk_dirs ;;
                infer) _dk_files def ;;
                help) _dk_files hlp ;;
                *) _dk_files txt ;;
            esac
            return
            ;;
    esac
    if [[ $_dk_cur == -* ]]; then
        _dk_words_of "$options"
        return
    fi
    case $command in
        build | infer) _dk_files csv txt index dict dz tsv jsonl ndjson ;;  # and folders
        check | skips) _dk_files cfg ;;
        help) _dk_files txt ;;
    esac
}

complete -F _delvekit delvekit
complete -F _delvekit_search delvekit-search
complete -F _delvekit_build delvekit-build
