# Step output for the check scripts (sourced): the step's name with the
# seconds since the script started, and how long the step took, in wall
# time and in CPU time (user + system) of the processes the script waited
# for during it: on a busy machine the wall time grows, the CPU time
# hardly.  Processes left to run on their own (a Wine server) are not
# counted.  StepSummary prints every step's figures in a table.
started=$(date +%s)
stepStarted=$started
stepName=""
stepSummary=()
clockTicks=$(getconf CLK_TCK)

# CPU time of the script's finished and waited-for child processes, in
# hundredths of a second (read from /proc without starting a process).
ChildCpuCentiseconds() {
  local stat fields
  read -r stat </proc/$$/stat
  # The fields after the command name, which ends with the last ')':
  # cutime and cstime are the 14th and 15th of them.
  read -r -a fields <<<"${stat##*) }"
  echo $(( (fields[13] + fields[14]) * 100 / clockTicks ))
}
stepCpuStarted=$(ChildCpuCentiseconds)

Step() {
  local now
  now=$(date +%s)
  echo "== $* ($(( now - started )) s since start)"
  stepStarted=$now
  stepName=$*
  stepCpuStarted=$(ChildCpuCentiseconds)
}
StepDone() {
  local wall cpu
  wall=$(( $(date +%s) - stepStarted ))
  cpu=$(( $(ChildCpuCentiseconds) - stepCpuStarted ))
  cpu=$(printf '%d.%d' $(( cpu / 100 )) $(( cpu % 100 / 10 )))
  echo "   done in $wall s (CPU $cpu s)"
  stepSummary+=("$(printf '%6d s %8s s  %s' "$wall" "$cpu" "${stepName:0:70}")")
}
StepSummary() {
  echo "  wall    CPU        step"
  printf '%s\n' "${stepSummary[@]}"
  echo "$(printf '%6d s' $(( $(date +%s) - started )))             in all"
}
