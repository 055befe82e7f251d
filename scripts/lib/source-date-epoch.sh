# Sourced by the packaging scripts. Every time stamp a package carries (archive members,
# man page footers, the installer's files) comes from SOURCE_DATE_EPOCH, so two builds
# of one commit give the same bytes. Unless the caller chose one, it is the time of the
# last commit; outside a git checkout it is left unset and the tools use the time now.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$(dirname "${BASH_SOURCE[0]}")" log -1 --format=%ct 2>/dev/null || true)
  if [ -n "$SOURCE_DATE_EPOCH" ]; then export SOURCE_DATE_EPOCH; else unset SOURCE_DATE_EPOCH; fi
fi
