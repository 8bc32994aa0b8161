# shellcheck shell=bash
# Sourced by scripts/test, scripts/builds-beside and scripts/tsan-check: `step_cost NAME` prints how long the step since the last
# call took, in wall seconds and in processor seconds of every process it ran and waited for (the shell's
# children's times in /proc), so that CI's log shows what each step costs on the machine it runs on.
step_cost_children() {
  local stat fields
  stat=$(</proc/$$/stat)
  read -r -a fields <<<"${stat##*) }"
  # After the command's name: cutime and cstime are the 14th and 15th fields, in clock ticks.
  echo $(((fields[13] + fields[14]) / $(getconf CLK_TCK)))
}
step_cost_wall=$SECONDS
step_cost_cpu=$(step_cost_children)
step_cost() {
  local cpu
  cpu=$(step_cost_children)
  echo "$(basename "$0"): $1: $((SECONDS - step_cost_wall)) s, $((cpu - step_cost_cpu)) processor-s" \
    "(at $SECONDS s)" >&2
  step_cost_wall=$SECONDS
  step_cost_cpu=$cpu
}
