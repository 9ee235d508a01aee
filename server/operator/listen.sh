# Sourced by run.sh and operator/run-shared.sh: where the server listens
# (LUMIVANE_LISTEN_ADDRESS, loopback by default; src/lib/settings.js checks
# it) and where their start checks reach it: loopback when it listens on all
# of the machine's addresses, else the address itself.
LISTEN_ADDRESS=${LUMIVANE_LISTEN_ADDRESS:-127.0.0.1}
case "$LISTEN_ADDRESS" in
  0.0.0.0) REACH=127.0.0.1 ;;
  ::) REACH=::1 ;;
  *) REACH=$LISTEN_ADDRESS ;;
esac
# The host part of a URL to it: an IPv6 address in brackets.
if [[ "$REACH" == *:* ]]; then REACH_URL_HOST="[$REACH]"; else REACH_URL_HOST=$REACH; fi

# listen_fault: says why the address cannot be listened on, if it cannot:
# one not (or not yet) on the machine is said before anything here connects
# to it (the start checks would send it out to the network), and a
# service's start fails, to be tried again once the address is up.
listen_fault() {
  shielded node -e 'try { require(process.argv[1]).listenAddress(process.env, { onMachine: true }); } catch (e) { process.stdout.write(e.message); process.exit(1); }' "$HERE/src/lib/settings.js"
}
