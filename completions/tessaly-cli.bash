# bash completion for tessaly-cli: its options, the values --print takes, file
# names for --input and --captcha-file, commands for --captcha-command.
_tessaly_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--print=cu" reaches here as "--print" "=" "cu" ("=" breaks words).
  if [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cur=
  fi
  COMPREPLY=()
  case $prev in
    --input | --captcha-file)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --captcha-command)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -c -- "$cur")
      return
      ;;
    --print)
      mapfile -t COMPREPLY < <(compgen -W 'curl wget aria2c' -- "$cur")
      return
      ;;
    --captcha-timeout | --retries | --jobs | -j)
      # A number: nothing to offer.
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--input --captcha-command --captcha-timeout
      --captcha-file --retries --jobs --print --aria2 --wait --json --help --version' -- "$cur")
  fi
}
complete -F _tessaly_cli tessaly-cli
