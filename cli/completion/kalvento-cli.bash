# bash completion for kalvento-cli

_kalvento_cli() {
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        -t | --to)
            COMPREPLY=($(compgen -W 'dos unix mac auto' -- "$cur"))
            return
            ;;
        -e | --encoding)
            COMPREPLY=($(compgen -W 'utf-8 shift_jis cp932 euc-jp' -- "$cur"))
            return
            ;;
        --to-encoding)
            COMPREPLY=($(compgen -W 'utf-8 shift_jis cp932' -- "$cur"))
            return
            ;;
        -W | --width | -j | --jobs)
            return
            ;;
        --bom)
            COMPREPLY=($(compgen -W 'keep add remove' -- "$cur"))
            return
            ;;
        -h | --help | -V | --version)
            return
            ;;
    esac
    $split && return

    # Options only until "--"; after it every word is a name.
    local i
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && { _filedir; return; }
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--to= --yes --force --auto --in-place --preserve --quiet
            --whole-characters --columns --encoding= --to-encoding= --bom= --replace --width=
            --add-eol --rules --recursive --verbose --jobs= --analyse --name --info --check --help
            --version --' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir
} && complete -F _kalvento_cli kalvento-cli
