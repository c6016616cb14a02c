# Sourced by the build scripts: how many compile jobs to run. One a core, but sanitizer builds take
# up to about 2 GiB a compiler, so no more than the memory there is allows. (Written with `if`, not
# `&&`: the status of a sourced file's last command is the status of the `.` that sourced it.)
# GOO_JOBS, a whole number from 1, takes the place of the core count on a machine others share.
jobs=$(nproc 2>/dev/null || echo 2)
case "${GOO_JOBS:-}" in
  '' ) ;;
  *[!0-9]* | 0* ) echo "GOO_JOBS must be a whole number from 1, not '$GOO_JOBS'; using $jobs" >&2 ;;
  * ) jobs=$GOO_JOBS ;;
esac
mem_jobs=$(awk '/MemAvailable/ {print int($2 / 2097152)}' /proc/meminfo 2>/dev/null || echo "$jobs")
if [ "${mem_jobs:-0}" -lt 1 ]; then mem_jobs=1; fi
if [ "$mem_jobs" -lt "$jobs" ]; then jobs=$mem_jobs; fi
