# Shared by the scripts: paths, building, and a throwaway MariaDB server on 127.0.0.1.
# Source it; it defines functions only.

FS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
FS_BUILD=${FS_BUILD:-$FS_ROOT/build}

# fs_configure [CMAKE-OPTIONS...]: configures $FS_BUILD. An option left out keeps the value in the
# folder's cache (the tests that scripts/test turned on in build/ stay on for scripts/demo), and
# is off in a new folder.
fs_configure() {
    cmake -S "$FS_ROOT" -B "$FS_BUILD" -DCMAKE_BUILD_TYPE="${FS_BUILD_TYPE:-RelWithDebInfo}" "$@" \
        >/dev/null
}

# fs_build [CMAKE-OPTIONS...]: configures $FS_BUILD and builds everything in it.
fs_build() {
    fs_configure "$@" || return
    cmake --build "$FS_BUILD" -j"$(nproc)"
}

fs_port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

fs_free_port() {
    local port
    for _ in $(seq 1 200); do
        port=$((20000 + RANDOM % 20000))
        if ! fs_port_in_use "$port"; then
            echo "$port"
            return 0
        fi
    done
    echo "no free port found" >&2
    return 1
}

# fs_server_start DIR: starts a MariaDB server with its data in DIR, on a free port of
# 127.0.0.1. Sets FS_SERVER_PORT, FS_SERVER_SOCKET and FS_SERVER_PID. FS_SERVER_PREFIX, when set,
# is a command that execs the server in its place (for example `ip netns exec NAME`).
fs_server_start() {
    local dir=$1
    local as_user=()
    if [[ $(id -u) -eq 0 ]]; then
        as_user=(--user=root)
    fi
    mkdir -p "$dir"
    if [[ ! -d $dir/data/mysql ]]; then
        rm -rf "$dir/data"
        mariadb-install-db --no-defaults "${as_user[@]}" --datadir="$dir/data" \
            --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1 ||
            { cat "$dir/install.log" >&2; return 1; }
    fi
    FS_SERVER_PORT=$(fs_free_port)
    FS_SERVER_SOCKET=$dir/sock
    # shellcheck disable=SC2086 # the prefix is a command and its arguments
    ${FS_SERVER_PREFIX:-} mariadbd --no-defaults "${as_user[@]}" --datadir="$dir/data" \
        --socket="$FS_SERVER_SOCKET" \
        --port="$FS_SERVER_PORT" --bind-address=127.0.0.1 --pid-file="$dir/mariadbd.pid" \
        --log-error="$dir/error.log" --skip-name-resolve \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
        ${FS_SERVER_EXTRA_ARGS:-} >/dev/null 2>&1 &
    FS_SERVER_PID=$!
    for _ in $(seq 1 300); do
        if mariadb-admin --no-defaults --socket="$FS_SERVER_SOCKET" -uroot ping >/dev/null 2>&1; then
            return 0
        fi
        if ! kill -0 "$FS_SERVER_PID" 2>/dev/null; then
            echo "MariaDB did not start:" >&2
            tail -n 20 "$dir/error.log" >&2
            return 1
        fi
        sleep 0.1
    done
    echo "MariaDB did not answer in time" >&2
    return 1
}

# Runs SQL as root over the server's socket.
fs_server_sql() {
    mariadb --no-defaults --socket="$FS_SERVER_SOCKET" -uroot "$@"
}

fs_server_stop() {
    if [[ -n ${FS_SERVER_PID:-} ]] && kill -0 "$FS_SERVER_PID" 2>/dev/null; then
        kill -TERM "$FS_SERVER_PID"
        for _ in $(seq 1 300); do
            kill -0 "$FS_SERVER_PID" 2>/dev/null || break
            sleep 0.1
        done
    fi
    FS_SERVER_PID=
}

# fs_build_targets [CMAKE-OPTIONS...] TARGET...: builds only the named targets (for example the
# program alone); the arguments that start with -D are options for fs_configure.
fs_build_targets() {
    local options=() targets=() argument
    for argument in "$@"; do
        if [[ $argument == -D* ]]; then
            options+=("$argument")
        else
            targets+=("$argument")
        fi
    done
    fs_configure "${options[@]}" || return
    cmake --build "$FS_BUILD" -j"$(nproc)" --target "${targets[@]}"
}

# fs_server_running DIR: true when a server that fs_server_start started with its data in DIR is
# still running and answers. Then sets FS_SERVER_PID, FS_SERVER_SOCKET and FS_SERVER_PORT as
# fs_server_start does, so fs_server_sql and fs_server_stop work on it.
fs_server_running() {
    local dir=$1 pid
    [[ -r $dir/mariadbd.pid ]] || return 1
    pid=$(<"$dir/mariadbd.pid")
    [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null || return 1
    # The pid file may be stale and its number taken by another process: it must be our server.
    tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "--datadir=$dir/data" || return 1
    for _ in $(seq 1 100); do
        if mariadb-admin --no-defaults --socket="$dir/sock" -uroot ping >/dev/null 2>&1; then
            FS_SERVER_PID=$pid
            FS_SERVER_SOCKET=$dir/sock
            FS_SERVER_PORT=$(fs_server_sql -N -B -e 'SELECT @@port')
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    echo "MariaDB (pid $pid, data in $dir/data) runs but does not answer" >&2
    return 1
}

# fs_run_with_screenshot FILE SECONDS COMMAND...: runs COMMAND on a virtual X display (Xvfb),
# saves a picture of the whole screen to FILE after SECONDS, then stops COMMAND. Fails when
# COMMAND ended before the picture was taken.
fs_run_with_screenshot() {
    local file=$1 seconds=$2
    shift 2
    # shellcheck disable=SC2016 # the script runs in the inner shell
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        file=$1 seconds=$2
        shift 2
        "$@" &
        pid=$!
        sleep "$seconds"
        if ! kill -0 "$pid" 2>/dev/null; then
            status=0
            wait "$pid" || status=$?
            echo "$1 ended before the screenshot (exit status $status)" >&2
            exit 1
        fi
        status=0
        import -window root "$file" || status=$?
        kill -TERM "$pid"
        wait "$pid" 2>/dev/null || true
        exit "$status"
    ' fs-screenshot "$file" "$seconds" "$@"
}
