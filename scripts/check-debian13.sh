#!/bin/sh
# make check-debian13: the README's two commands on a fresh Debian 13
# (trixie), as root and as a normal user. Needs root.
#   check-debian13.sh WORK_DIR
# WORK_DIR/base is a Debian 13 tree made by debootstrap with only git, make
# and ca-certificates added; it is kept for the next run. Every run works in
# a fresh copy of it, WORK_DIR/run, with a clone of this checkout's commit:
#   1. make as a normal user, before anything is installed: it must stop
#      with the one command that installs what is missing
#   2. make as root (installs what is missing, builds, runs the demo)
#   3. make test as root
#   4. make as the normal user
#   5. the set-up, as root and as the normal user: nothing to say
# The downloaded packages are kept in WORK_DIR/apt-archives. Logs are in
# WORK_DIR/logs. /proc, /dev, /dev/pts, /dev/shm and /sys are mounted in the
# tree only inside a mount namespace of each step, and unmounted when it ends.
set -eu

mirror=http://deb.debian.org/debian
release=trixie
user=tester
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# One step inside the tree (run by this script itself in a new mount
# namespace): mounts, the command as root or as the normal user, unmounts.
#   --in-tree TREE ARCHIVES WHO COMMAND [ARGUMENT...]
if [ "${1:-}" = --in-tree ]; then
    tree=$2
    archives=$3
    who=$4
    shift 4
    mounted=""
    unmount() {
        for m in $mounted; do
            umount "$tree/$m" 2>/dev/null || umount -l "$tree/$m" 2>/dev/null || true
        done
        mounted=""
    }
    on() {
        mount "$@"
        shift $(($# - 1))
        mounted="${1#"$tree"/} $mounted"
    }
    child=""
    ending() {
        trap - EXIT HUP INT TERM
        [ -z "$child" ] || kill -TERM "$child" 2>/dev/null || true
        unmount
        exit "$1"
    }
    trap 'ending $?' EXIT
    trap 'ending 129' HUP
    trap 'ending 130' INT
    trap 'ending 143' TERM
    on -t proc proc "$tree/proc"
    on --bind /dev "$tree/dev"
    on --bind /dev/pts "$tree/dev/pts"
    on -t tmpfs -o mode=1777 shm "$tree/dev/shm"
    on --bind /sys "$tree/sys"
    mount -o remount,bind,ro "$tree/sys"
    on --bind "$archives" "$tree/var/cache/apt/archives"
    # The environment of a login shell on a bare system (su - USER): no
    # locale variable at all.
    if [ "$who" = root ]; then
        chroot "$tree" /usr/bin/env -i HOME=/root USER=root LOGNAME=root PATH="$path" "$@" &
    else
        chroot "$tree" /usr/bin/setpriv --reuid="$who" --regid="$who" --init-groups \
            /usr/bin/env -i HOME="/home/$who" USER="$who" LOGNAME="$who" PATH="$path" "$@" &
    fi
    child=$!
    status=0
    wait "$child" || status=$?
    child=""
    exit "$status"
fi

# debootstrap (run by this script itself in a new mount namespace), in TREE
# seen at SPOT, a folder whose path has no blanks: debootstrap's own scripts
# break on a path with a blank.
#   --debootstrap TREE SPOT
if [ "${1:-}" = --debootstrap ]; then
    mount --bind "$2" "$3"
    debootstrap --variant=minbase --include=git,make,ca-certificates "$release" "$3" "$mirror" &
    child=$!
    trap 'kill -TERM "$child" 2>/dev/null; umount -l "$3"; exit 129' HUP
    trap 'kill -TERM "$child" 2>/dev/null; umount -l "$3"; exit 143' TERM
    status=0
    wait "$child" || status=$?
    umount "$3" || umount -l "$3"
    exit "$status"
fi

usage() {
    echo "usage: sh scripts/check-debian13.sh WORK_DIR   (as root)" >&2
    exit 2
}
[ $# -eq 1 ] || usage
if [ "$(id -u)" != 0 ]; then
    echo "make check-debian13 needs root: it makes a Debian tree with debootstrap, mounts in it and runs chroot." >&2
    exit 2
fi
self=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)/check-debian13.sh
source=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
mkdir -p -- "$1"
work=$(CDPATH='' cd -- "$1" && pwd)
base="$work/base"
run="$work/run"
archives="$work/apt-archives"
logs="$work/logs"

# One run at a time: a lock the kernel holds for this process and lets go
# of when it ends, however it ends.
exec 9>>"$work/lock"
if ! flock -n 9; then
    owner=$(cat "$work/lock" 2>/dev/null || true)
    echo "Another make check-debian13${owner:+ (process $owner)} is using $work now: wait until it ends." >&2
    exit 3
fi
echo $$ >"$work/lock"

# What this script started: the step running now (its own process group)
# and whatever runs with a root inside the trees, daemons included.
step=""
spot=""
rooted() {
    for p in /proc/[0-9]*; do
        r=$(readlink "$p/root" 2>/dev/null) || continue
        [ "$r" != / ] || continue
        for tree in "$run" "$base.new" ${spot:+"$spot"}; do
            case "$tree" in
                /?*) ;;
                *) continue ;; # never the whole system
            esac
            case "$r" in
                "$tree" | "$tree"/*)
                    echo "${p#/proc/}"
                    break
                    ;;
            esac
        done
    done
}
stop_all() {
    for signal in TERM TERM TERM TERM TERM TERM TERM TERM TERM TERM KILL; do
        left=$(rooted)
        if [ -n "$step" ] && kill -0 -- "-$step" 2>/dev/null; then
            left="$left -$step"
        fi
        [ -n "$left" ] || break
        # shellcheck disable=SC2086
        kill -s "$signal" -- $left 2>/dev/null || true
        sleep 1
    done
    step=""
}
ending() {
    stop_all
    [ -z "$spot" ] || rmdir "$spot" 2>/dev/null || true
}
trap 'trap - EXIT; ending' EXIT
trap 'ending; trap - EXIT; exit 129' HUP
trap 'ending; trap - EXIT; exit 130' INT
trap 'ending; trap - EXIT; exit 143' TERM

# Runs COMMAND in a session of its own with its output in LOG; the status
# is that of COMMAND. "in_tree WHO COMMAND..." runs COMMAND inside the tree,
# as root or as the normal user, in a mount namespace of its own.
run_logged() {
    log=$1
    shift
    if [ "$1" = in_tree ]; then
        who=$2
        shift 2
        set -- unshare --mount --propagation private sh "$self" --in-tree "$run" "$archives" "$who" "$@"
    fi
    setsid "$@" >"$log" 2>&1 9>&- </dev/null &
    step=$!
    status=0
    wait "$step" || status=$?
    stop_all
    return "$status"
}
took() { echo "$(($(date +%s) - $1)) s"; }

command -v debootstrap >/dev/null 2>&1 || {
    echo "Installing debootstrap"
    if ! out=$(DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap 2>&1); then
        echo "$out" >&2
        exit 1
    fi
}

mkdir -p "$archives" "$logs"
rm -f "$logs"/*.log
if [ -d "$base" ]; then
    echo "Debian 13 tree: $base (kept from an earlier run)"
else
    echo "Debian 13 tree: making $base with debootstrap (git, make, ca-certificates) ..."
    started=$(date +%s)
    rm -rf --one-file-system "$base.new"
    mkdir "$base.new"
    spot=$(mktemp -d /tmp/tarvimotor-debian13.XXXXXX)
    if ! run_logged "$logs/debootstrap.log" unshare --mount --propagation private \
            sh "$self" --debootstrap "$base.new" "$spot"; then
        tail -n 20 "$logs/debootstrap.log" >&2
        echo "debootstrap failed (all of it in $logs/debootstrap.log)." >&2
        exit 1
    fi
    # No services started by packages in a tree without an init system.
    printf '#!/bin/sh\nexit 101\n' >"$base.new/usr/sbin/policy-rc.d"
    chmod 755 "$base.new/usr/sbin/policy-rc.d"
    mv "$base.new" "$base"
    rmdir "$spot"
    spot=""
    echo "Debian 13 tree: made in $(took "$started")"
fi

# A fresh copy, after whatever a killed run may have left running in it.
stop_all
rm -rf --one-file-system "$run"
cp -a "$base" "$run"
cp /etc/resolv.conf "$run/etc/resolv.conf"
commit=$(git -C "$source" rev-parse --short HEAD)
git clone -q --bare "$source" "$run/srv/Tarvimotor.git"
if ! run_logged "$logs/prepare.log" in_tree root sh -c "
        useradd --create-home --shell /bin/sh $user &&
        git clone -q /srv/Tarvimotor.git /root/Tarvimotor &&
        git clone -q /srv/Tarvimotor.git /home/$user/Tarvimotor &&
        chown -R $user:$user /home/$user/Tarvimotor"; then
    cat "$logs/prepare.log" >&2
    echo "The tree could not be prepared." >&2
    exit 1
fi
echo "Checkout: commit $commit, cloned to /root/Tarvimotor and /home/$user/Tarvimotor"

summary=""
failures=0
# check NAME LOG EXPECTATION WHO COMMAND...: runs COMMAND in the clone of
# WHO; EXPECTATION: "passes", "is silent" (passes and prints nothing) or
# "stops with the install command".
check() {
    name=$1
    log="$logs/$2.log"
    expectation=$3
    who=$4
    shift 4
    if [ "$who" = root ]; then home=/root; else home="/home/$who"; fi
    echo "== $name"
    started=$(date +%s)
    status=0
    run_logged "$log" in_tree "$who" sh -c 'cd "$0/Tarvimotor" && exec "$@"' "$home" "$@" || status=$?
    verdict=passed
    case "$expectation" in
        passes) [ "$status" = 0 ] || verdict=FAILED ;;
        "is silent") [ "$status" = 0 ] && [ ! -s "$log" ] || verdict=FAILED ;;
        "stops with the install command")
            if [ "$status" = 0 ] || ! grep -q "^  su -c 'dpkg --add-architecture i386 && apt-get update && .*apt-get install " "$log"; then
                verdict=FAILED
            fi
            ;;
    esac
    if [ "$verdict" = FAILED ]; then
        failures=$((failures + 1))
        tail -n 30 "$log" >&2
        echo "   (exit status $status; all of it in $log)" >&2
    fi
    line="$verdict ($(took "$started"))"
    echo "   $line"
    summary="$summary
  $name: $line"
}

check "make as $user, nothing installed: stops with the one install command" \
    user-make-bare "stops with the install command" "$user" make
check "make as root" root-make passes root make
check "make test as root" root-make-test passes root make test
check "make as $user" user-make passes "$user" make
check "the set-up as root, all installed: prints nothing" root-setup "is silent" root sh scripts/setup.sh
check "the set-up as $user, all installed: prints nothing" user-setup "is silent" "$user" sh scripts/setup.sh

echo "Debian 13 ($release), commit $commit:$summary"
if [ "$failures" -ne 0 ]; then
    echo "$failures of the checks failed (logs in $logs)." >&2
    exit 1
fi
echo "All passed."
