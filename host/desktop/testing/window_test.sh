#!/bin/bash
# The desktop window on a real X display (run under xvfb-run):
#   1. a fresh start shows the sign-in screen: the page runs (its RPC requests reach the local
#      API) and the display shows a drawn page, not an empty window; SIGTERM ends the program;
#   2. with --hosted-url, the interface moves to the hosted copy, whose page finds the bridge
#      with the local API's access, calls the local API across origins, reads the window's
#      metrics, has a bad zoom refused, and writes the hosted-ready marker; the file it saves
#      twice lands in the user's Downloads folder, the second time under a name of its own;
#   3. the next start opens the hosted copy directly; when that page asks for a restart, the
#      program starts again (same process id, new launch secret) and opens it again;
#   4. a hosted copy whose server does not answer (and that has no offline copy yet) leaves the
#      window on the program's own interface rather than on an error page.
#
#   window_test.sh VANTREL HOSTED_COPY_SERVER SCREEN_COLOURS
# The last screenshot is kept as $VANTREL_TEST_OUTPUT/window.png when that variable is set.

set -u
vantrel=$1 hosted_server=$2 screen_colours=$3
work=$(mktemp -d)
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "ÉCHEC : $*"
  for file in "$work"/*.log "$work"/*.out; do
    [[ -f $file ]] && { echo "--- $(basename "$file")"; tail -n 25 "$file"; }
  done
  exit 1
}

# wait_for SECONDS COMMAND…: runs COMMAND until it succeeds, at most SECONDS long.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS >= deadline)) && return 1
    sleep 0.2
  done
}

# stop PID: SIGTERM must end the program, and cleanly.
stop() {
  kill -TERM "$1"
  local status=0
  wait "$1" || status=$?
  ((status == 0)) || fail "vantrel s’est terminé avec le code $status après SIGTERM"
}

page_drawn() {
  local colours
  colours=$("$screen_colours" "$work/window.png") || return 1
  ((colours >= 64))
}

# --- 1. The sign-in screen.
"$vantrel" --data-dir "$work/data-1" >"$work/first.out" 2>"$work/first.log" &
first=$!
pids+=("$first")
wait_for 30 grep -q "^Vantrel est prêt : http://127.0.0.1:" "$work/first.out" ||
  fail "pas de ligne « Vantrel est prêt »"
wait_for 30 grep -q "session.restore" "$work/first.log" ||
  fail "la page de la fenêtre n’a pas appelé l’API locale"
wait_for 30 page_drawn || fail "l’écran reste vide (moins de 64 couleurs)"
[[ -n ${VANTREL_TEST_OUTPUT:-} ]] && cp "$work/window.png" "$VANTREL_TEST_OUTPUT/window.png"
stop "$first"
echo "ok : écran de connexion affiché"

# --- 2. The hosted copy writes the marker.
"$hosted_server" "$work/hosted.log" >"$work/hosted.out" 2>&1 &
pids+=("$!")
wait_for 10 grep -q "^port " "$work/hosted.out" || fail "le serveur de la copie hébergée ne démarre pas"
hosted="http://localhost:$(awk '/^port /{print $2}' "$work/hosted.out")/app/"
data="$work/data-2"
marker="$data/hosted-web-ready"

# The user's folders, as the desktop names them: downloads go to "Téléchargements".
home="$work/home"
mkdir -p "$home/.config"
echo 'XDG_DOWNLOAD_DIR="$HOME/Téléchargements"' >"$home/.config/user-dirs.dirs"
HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  "$vantrel" --data-dir "$data" --hosted-url "$hosted" >"$work/second.out" 2>"$work/second.log" &
second=$!
pids+=("$second")
wait_for 40 grep -qs "^report marked$" "$work/hosted.log" ||
  fail "la copie hébergée n’a pas confirmé mark_hosted_ready"
[[ $(cat "$marker") == "$hosted" ]] || fail "marqueur « $(cat "$marker") » au lieu de « $hosted »"
for expected in "report localApi=yes" "report rpc=200" "report metrics=1280x800@1" \
  "report zoom-refused=Zoom invalide (attendu : un nombre de 0,5 à 2)."; do
  grep -qxF "$expected" "$work/hosted.log" || fail "absent du journal de la copie : $expected"
done
downloaded() {
  [[ $(cat "$home/Téléchargements/Reçu n°0042.txt" 2>/dev/null) == "reçu de test" &&
    $(cat "$home/Téléchargements/Reçu n°0042 (2).txt" 2>/dev/null) == "reçu de test" ]]
}
wait_for 20 downloaded || fail "téléchargements absents : $(ls -R "$home" 2>&1 | tr '\n' ' ')"
stop "$second"
echo "ok : marqueur écrit par la copie hébergée, fichiers enregistrés dans Téléchargements"

# --- 3. The next start opens the hosted copy at once; a restart opens it again.
: >"$work/hosted.log"
touch "$work/hosted.log.restart"
"$vantrel" --data-dir "$data" --hosted-url "$hosted" >"$work/third.out" 2>"$work/third.log" &
third=$!
pids+=("$third")
wait_for 30 grep -qxF "Interface hébergée : $hosted" "$work/third.log" ||
  fail "le démarrage n’a pas ouvert la copie hébergée"
wait_for 40 grep -qxF "vantrel : redémarrage" "$work/third.log" || fail "pas de redémarrage"
wait_for 40 grep -qs "^report marked$" "$work/hosted.log" ||
  fail "la copie hébergée n’a pas été rouverte après le redémarrage"
(($(grep -c "^Vantrel est prêt : " "$work/third.out") == 2)) ||
  fail "le programme redémarré n’a pas annoncé sa nouvelle adresse"
(($(grep -c "^Interface hébergée : " "$work/third.log") == 2)) ||
  fail "le programme redémarré n’a pas rouvert la copie hébergée"
[[ $(sed -n 1p "$work/third.out") != $(sed -n 2p "$work/third.out") ]] ||
  fail "le redémarrage a gardé le même secret"
stop "$third"
echo "ok : copie hébergée ouverte au démarrage, et après un redémarrage"

# --- 4. A hosted copy nobody answers for: the program's own interface stays.
# A port that was free a moment ago, and nobody listens on now.
"$hosted_server" "$work/gone.log" >"$work/gone.out" 2>&1 &
gone=$!
wait_for 10 grep -q "^port " "$work/gone.out" || fail "le serveur de la copie hébergée ne démarre pas"
kill -TERM "$gone"
wait "$gone" 2>/dev/null
nobody="http://localhost:$(awk '/^port /{print $2}' "$work/gone.out")/app/"

restored() { grep -q "session.restore" "$work/fourth.log"; }

"$vantrel" --data-dir "$work/data-4" --hosted-url "$nobody" >"$work/fourth.out" 2>"$work/fourth.log" &
fourth=$!
pids+=("$fourth")
wait_for 30 grep -q "interface hébergée injoignable" "$work/fourth.log" ||
  fail "pas de retour à l’interface intégrée"
# The first page moved away before booting; this one boots on the program's origin and stays.
wait_for 30 restored || fail "l’interface intégrée ne s’est pas rouverte"
rm -f "$work/window.png"
wait_for 30 page_drawn || fail "l’écran reste vide après le retour à l’interface intégrée"
(($(grep -c "interface hébergée injoignable" "$work/fourth.log") == 1)) ||
  fail "la fenêtre est repartie vers la copie hébergée"
stop "$fourth"
echo "ok : copie hébergée injoignable, interface intégrée affichée"
