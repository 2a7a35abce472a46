#!/usr/bin/env bash
# Runs the Slurm job array of docs/varnel-convert.md, as written there, on a one-node cluster
# that this script starts in a temporary folder: its own munge key and munged socket, its own
# slurm.conf (this machine's hostname, CPUs and memory, on loopback, no accounting), state, spool,
# log and pid files, and free ports. The daemons run in a PID namespace of their own, tied to
# this script: whatever way it ends, even by SIGKILL, they end with it, with every task they
# started; nothing system-wide is read or changed.
#
# Ten tasks share a list of 18 files: 16 pictures, one JPEG cut short and two files that are not
# pictures, placed so that the shards end 0 (all converted), 3 (some failed), 4 (a damaged
# source) and 1 (nothing done). Every output must appear once, written by the task of its shard,
# and each task must end with the status the documentation gives. The array is then submitted
# again, as a retried job would be: --skip-existing keeps every output, the damaged one included,
# and only the files that failed are tried again.
#
# Usage: slurm_array.sh VARNEL_CONVERT DOC. Exits 77 (skipped), saying why, where the cluster
# cannot start: not root, slurm-wlm or munge not installed (a failure where CI is set, since
# scripts/setup installs them), no PID namespaces, or the daemons not answering.
set -u

convert=$(realpath "$1")
doc=$2

skip() {
    echo "one-node Slurm cluster: $*: skipped"
    exit 77
}

[ "$(id -u)" = 0 ] || skip "not root (slurmd starts each task as the user who submitted it)"
for tool in munged slurmctld slurmd sbatch squeue sinfo scontrol unshare setpriv; do
    command -v "$tool" >/dev/null && continue
    # scripts/setup installs them: where CI is set, their absence is a broken setup.
    case ${CI:-} in
    "" | 0 | false) ;;
    *)
        echo "CI is set, yet there is no $tool (Debian's slurm-wlm and munge packages)"
        exit 1
        ;;
    esac
    skip "no $tool (Debian's slurm-wlm and munge packages)"
done
unshare --pid --fork --mount-proc true 2>/dev/null || skip "no PID namespace can be made here"

# What the caller's environment says about another cluster does not reach this one.
for name in $(compgen -e); do
    case $name in SLURM_* | SBATCH_* | SQUEUE_* | SCONTROL_* | MUNGE_*) unset "$name" ;; esac
done

top=$(mktemp -d)
# munged wants every folder above its socket open to all.
chmod 755 "$top"
cluster=""
cleanup() {
    if [ -n "$cluster" ]; then
        # unshare ignores SIGTERM while its child runs.
        kill -KILL "$cluster" 2>/dev/null
        wait "$cluster" 2>/dev/null
    fi
    # The namespace empties a moment later; a task still writing would leave a file behind.
    for _ in $(seq 50); do
        rm -rf "$top" 2>/dev/null && break
        sleep 0.1
    done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

logs() {
    for f in "$top"/log/*; do
        [ -f "$f" ] || continue
        echo "--- ${f#"$top"/}"
        tail -n 20 "$f"
    done
}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A port nothing listens on.
free_port() {
    local p
    while :; do
        p=$((20000 + RANDOM % 40000))
        (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || break
    done
    echo "$p"
}

mkdir -p "$top/munge" "$top/run" "$top/log" "$top/state" "$top/spool" "$top/job/photos" \
    "$top/job/out"
chmod 700 "$top/munge"
chmod 755 "$top/run"
if command -v mungekey >/dev/null; then
    mungekey --create --keyfile="$top/munge/munge.key" || skip "mungekey failed"
else
    dd if=/dev/urandom of="$top/munge/munge.key" bs=1024 count=1 2>/dev/null
    chmod 600 "$top/munge/munge.key"
fi

host=$(hostname -s)
node=$(slurmd -C 2>/dev/null | head -n 1)
case $node in NodeName=*" CPUs="*) ;; *) skip "slurmd -C does not describe this machine" ;; esac
cpus=${node#* CPUs=}
cpus=${cpus%% *}
ctld_port=$(free_port)
slurmd_port=$(free_port)
while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port=$(free_port); done
cat >"$top/slurm.conf" <<CONF
ClusterName=varnel
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$top/run/munge.socket
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MailProg=/bin/true
SchedulerType=sched/backfill
# Start tasks as soon as CPUs free up, not in the default three-second batches.
SchedulerParameters=batch_sched_delay=0,sched_min_interval=0
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
StateSaveLocation=$top/state
SlurmdSpoolDir=$top/spool
SlurmctldPidFile=$top/run/slurmctld.pid
SlurmdPidFile=$top/run/slurmd.pid
SlurmctldLogFile=$top/log/slurmctld.log
SlurmdLogFile=$top/log/slurmd.log
$node NodeAddr=127.0.0.1
PartitionName=varnel Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$top/slurm.conf"

# The namespace's first process starts the daemons in the foreground and waits; when this script
# dies, setpriv's death signal kills unshare, whose --kill-child kills that first process, and the
# kernel then kills everything else in the namespace.
setpriv --pdeathsig KILL unshare --pid --fork --mount-proc --kill-child bash -c '
    top=$1
    munged --foreground --socket="$top/run/munge.socket" --key-file="$top/munge/munge.key" \
        --pid-file="$top/run/munged.pid" --seed-file="$top/munge/seed" >>"$top/log/munged.out" 2>&1 &
    for _ in $(seq 100); do [ -S "$top/run/munge.socket" ] && break; sleep 0.1; done
    slurmctld -D -f "$top/slurm.conf" >>"$top/log/slurmctld.out" 2>&1 &
    slurmd -D -f "$top/slurm.conf" >>"$top/log/slurmd.out" 2>&1 &
    wait
' cluster "$top" &
cluster=$!

up=""
for _ in $(seq 200); do
    if [ "$(sinfo -h -N -o %T 2>/dev/null)" = idle ]; then
        up=yes
        break
    fi
    kill -0 "$cluster" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$up" ]; then
    logs
    skip "the daemons did not come up within 20 s (their logs above)"
fi
echo "one-node Slurm cluster up: $(sinfo -V), node $host with $cpus CPUs, ports $ctld_port and $slurmd_port"

# The recipe: the indented block after "A Slurm job array", as the documentation has it.
awk '/^A Slurm job array/ { on = 1; next }
     on && /^    / { sub(/^    /, ""); print; seen = 1; next }
     on && seen && !/^$/ { exit }' "$doc" >"$top/job/convert.sh"
if ! grep -q '^#SBATCH --array=0-9$' "$top/job/convert.sh" ||
    ! grep -q '^#SBATCH --cpus-per-task=[0-9]*$' "$top/job/convert.sh" ||
    ! grep -q -- '--shard "$SLURM_ARRAY_TASK_ID/10"' "$top/job/convert.sh"; then
    echo "FAIL: the documentation's job array is not the ten-task recipe this test expects:"
    cat "$top/job/convert.sh"
    exit 1
fi
# A node with fewer CPUs than the recipe asks for takes it as the documentation says.
per_task=$(sed -n 's/^#SBATCH --cpus-per-task=//p' "$top/job/convert.sh")
sbatch_options=()
if [ "$cpus" -lt "$per_task" ]; then
    sbatch_options=(--cpus-per-task="$cpus")
    echo "the recipe asks for $per_task CPUs a task, the node has $cpus: sbatch ${sbatch_options[*]}"
fi

# The pictures: a 24-bit BMP, the same picture as a JPEG cut short, and text, each named .bmp
# so that the documentation's find line lists them (readers go by content, not by name).
le() { # VALUE BYTES: VALUE little-endian
    local v=$1 n=$2 s="" hex
    while [ "$n" -gt 0 ]; do
        printf -v hex %02x $((v & 255))
        s="$s\\x$hex"
        v=$((v >> 8))
        n=$((n - 1))
    done
    printf %b "$s"
}
bmp() { # W H: a W x H gradient (W a multiple of 4: rows need no padding)
    local w=$1 h=$2
    printf BM
    le $((54 + w * h * 3)) 4
    le 0 4
    le 54 4
    le 40 4
    le "$w" 4
    le "$h" 4
    le 1 2
    le 24 2
    le 0 4
    le $((w * h * 3)) 4
    le 2835 4
    le 2835 4
    le 0 8
    LC_ALL=C awk -v w="$w" -v h="$h" 'BEGIN {
        for (y = 0; y < h; y++) for (x = 0; x < w; x++)
            printf "%c%c%c", 1 + (x * 4) % 255, 1 + (y * 5) % 255, 1 + (x * y) % 255 }'
}
photos=$top/job/photos
bmp 64 48 >"$top/picture.bmp"
"$convert" jpeg "$top/picture.bmp" "$top/picture.jpg" >/dev/null 2>&1
size=$(wc -c <"$top/picture.jpg")
for i in $(seq -w 0 17); do cp "$top/picture.bmp" "$photos/f$i.bmp"; done
head -c $((size * 2 / 3)) "$top/picture.jpg" >"$photos/f15.bmp"
echo "a list of names, not a picture" >"$photos/f12.bmp"
echo "notes" >"$photos/f09.bmp"
(cd "$top/job" && find photos -name '*.bmp' >list.txt)

# By name, shard K has positions K and K + 10: f02 and f12, f05 and f15, f09 alone.
task_of() { echo $((10#$1 % 10)); }
expected_exit=(0 0 3 0 0 4 0 0 0 1) # first run
retried_exit=(0 0 3 0 0 0 0 0 0 1)  # again, with the outputs of the first

# run_array LABEL EXITS...: submits the recipe, waits for its ten tasks, checks their statuses
# against EXITS and each file's line: once, in its shard's task, with the outcome it should have.
run_array() {
    local label=$1 id k state code line file
    shift
    local want=("$@")
    id=$(cd "$top/job" && PATH="$(dirname "$convert"):$PATH" sbatch --parsable "${sbatch_options[@]}" convert.sh) || {
        fail "$label: sbatch refused the recipe"
        return
    }
    id=${id%%;*}
    for _ in $(seq 600); do
        [ -z "$(squeue -h -j "$id" -o %i 2>/dev/null)" ] && break
        sleep 0.1
    done
    if [ -n "$(squeue -h -j "$id" -o %i 2>/dev/null)" ]; then
        fail "$label: job $id not finished after 60 s"
        squeue -j "$id"
        return
    fi
    # Each task's state and exit status as the controller recorded them (there is no
    # accounting database for sacct here).
    declare -A got=()
    while read -r k state code; do
        got[$k]="$state $code"
    done < <(scontrol -o show job "$id" |
        sed -n 's/.* ArrayTaskId=\([0-9]*\) .* JobState=\([A-Z]*\) .* ExitCode=\([0-9]*\):.*/\1 \2 \3/p')
    for k in $(seq 0 9); do
        state=COMPLETED
        [ "${want[$k]}" = 0 ] || state=FAILED
        [ "${got[$k]:-}" = "$state ${want[$k]}" ] ||
            fail "$label: task $k ended '${got[$k]:-nothing}', expected '$state ${want[$k]}'"
    done
    # Every file has one line, in the output of its shard's task, and no other.
    for file in "$photos"/f*.bmp; do
        file=$(basename "$file" .bmp)
        k=$(task_of "${file#f}")
        line=$(grep -h "^photos/$file.bmp -> " "$top/job/slurm-${id}"_*.out)
        [ "$(printf '%s\n' "$line" | grep -c .)" = 1 ] ||
            fail "$label: $file has $(printf '%s\n' "$line" | grep -c .) lines, expected 1: $line"
        grep -q "^photos/$file.bmp -> out/$file.jpg: " "$top/job/slurm-${id}_$k.out" ||
            fail "$label: $file is not in the output of task $k"
        line=${line#*: }
        case "$label:$file" in
        *:f09 | *:f12)
            case $line in converted* | skipped* | "") fail "$label: $file: '$line', expected a failure" ;; esac
            ;;
        first:f15)
            case $line in "converted, source damaged"*) ;; *) fail "$label: $file: '$line', expected a damaged source" ;; esac
            ;;
        first:*) [ "$line" = converted ] || fail "$label: $file: '$line', expected 'converted'" ;;
        *) [ "$line" = "skipped, output exists" ] || fail "$label: $file: '$line', expected 'skipped, output exists'" ;;
        esac
    done
    echo "$label: job $id, tasks 0 to 9 ended $(for k in $(seq 0 9); do printf '%s ' "${got[$k]#* }"; done)"
}

# The outputs: one whole JPEG for each picture, nothing else (no temporary file left).
check_outputs() {
    local want have f
    want=$(for f in "$photos"/f*.bmp; do
        f=$(basename "$f" .bmp)
        case $f in f09 | f12) ;; *) echo "$f.jpg" ;; esac
    done)
    have=$(ls -A "$top/job/out")
    [ "$have" = "$want" ] || fail "$1: out/ holds [$(echo "$have" | tr '\n' ' ')], expected [$(echo "$want" | tr '\n' ' ')]"
    for f in "$top/job/out"/*; do
        [ "$(head -c 3 "$f" | od -An -tx1 | tr -d ' ')$(tail -c 2 "$f" | od -An -tx1 | tr -d ' ')" = ffd8ffffd9 ] ||
            fail "$1: $f is not a whole JPEG"
    done
}

start=$(date +%s%N)
run_array first "${expected_exit[@]}"
check_outputs first
# Kept means the same file, not merely the same bytes written again.
before=$(cd "$top/job/out" && cksum ./* && stat -c '%n %i %Y' ./*)

run_array again "${retried_exit[@]}"
check_outputs again
after=$(cd "$top/job/out" && cksum ./* && stat -c '%n %i %Y' ./*)
[ "$before" = "$after" ] || fail "the retried job changed outputs it should have kept"
echo "two job arrays in $((($(date +%s%N) - start) / 1000000)) ms"

if [ "$failures" -gt 0 ]; then
    logs
    exit 1
fi
echo "the documentation's job array ran as written: every output once, every status as documented"
