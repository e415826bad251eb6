# Sourced by the tests of the scripts, after scripts/processes.sh: waits
# that end at once when what they wait for comes, and give up after a time
# that only catches a hang.
# wait_for_line FILE TENTHS TEXT: true once FILE holds a line starting with
# TEXT, false after TENTHS tenths of a second.
wait_for_line() {
    tenths=0
    until grep -q "^$3" "$1" 2>/dev/null; do
        tenths=$((tenths + 1))
        [ "$tenths" -gt "$2" ] && return 1
        sleep 0.1
    done
}
# wait_end PID TENTHS: waits until process PID has ended (gone, or a zombie
# no one reaped yet), at most TENTHS tenths of a second; prints the tenths
# it took.
wait_end() {
    tenths=0
    while read_stat "$1" && [ "$proc_running" = yes ]; do
        tenths=$((tenths + 1))
        [ "$tenths" -gt "$2" ] && break
        sleep 0.1
    done
    echo "$tenths"
}
