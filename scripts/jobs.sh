# Sourced by the build scripts: how many compile jobs to run. One a core, but sanitizer builds take
# up to about 2 GiB a compiler, so no more than the memory there is allows.
jobs=$(nproc 2>/dev/null || echo 2)
mem_jobs=$(awk '/MemAvailable/ {print int($2 / 2097152)}' /proc/meminfo 2>/dev/null || echo "$jobs")
[ "${mem_jobs:-0}" -ge 1 ] || mem_jobs=1
[ "$mem_jobs" -lt "$jobs" ] && jobs=$mem_jobs
