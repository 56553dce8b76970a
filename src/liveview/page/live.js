// The live view's page: shows the lane's session as the program pushes it over the WebSocket
// /live. A "snapshot" replaces everything shown; a "shot" adds one shot to the series in focus
// (one list row and one hole, never a rebuild: a sighting series of a thousand shots stays
// smooth). Every text that comes from a message is set with textContent, so a shooter named
// "<b>x</b>" shows as typed.
'use strict';

(() => {
    const SVG_NS = 'http://www.w3.org/2000/svg';
    // The server closes a connection that sends nothing for 10 s, and answers each ping.
    const PING_MS = 4000;
    // A socket that has heard nothing, not even an answer to a ping, for this long is taken
    // for dead (a network gone without a close) and opened anew.
    const SILENCE_MS = 10000;
    // Waits before each try to open the socket again: 1 s, 2 s, 4 s, … at most 10 s.
    const RETRY_FIRST_MS = 1000;
    const RETRY_MAX_MS = 10000;

    // The words shown before the first snapshot brings the program's own.
    const ENGLISH = {
        title: 'Live view', lane: 'Lane', shooter: 'Shooter', face: 'Target',
        series: 'Series', match: 'Match', sighting: 'Sighting', total: 'Total',
        shot: 'Shot', noShots: 'No shots yet', reconnecting: 'Reconnecting…',
        noSession: 'No target chosen',
        expired: 'This address is no longer valid: open the address the program shows now.',
    };

    const $ = (id) => document.getElementById(id);
    const view = {
        lane: $('lane'), shooter: $('shooter'), faceName: $('face-name'),
        connection: $('connection'), face: $('face'), holes: $('holes'),
        noSession: $('no-session'), currentLabel: $('current-label'),
        currentNumber: $('current-number'), currentScore: $('current-score'),
        currentDir: $('current-dir'), current: document.querySelector('.current'),
        seriesTitle: $('series-title'), seriesTotal: $('series-total'),
        matchLabel: $('match-label'), matchTotal: $('match-total'), shots: $('shots'),
        noShots: $('no-shots'), reconnecting: $('reconnecting'),
        scores: document.querySelector('.scores'),
    };

    let texts = { ...ENGLISH };
    // One entry per shot of the series in focus, in order: its list row and its hole (null
    // when the shot has no position).
    let entries = [];
    let newest = null;
    let hasSeries = false;
    let faceCaliberMm = 0;
    // The face's square (half its side, millimetres): the whole card the SVG holds, and the
    // part the page shows, the rings as the window opens on them, wider when a hole lies out.
    let faceExtentMm = 40;
    let faceViewMm = 40;
    let reachMm = 0;

    const text = (value) => (value === null || value === undefined ? '' : String(value));
    const finite = (value) => typeof value === 'number' && Number.isFinite(value);

    function setText(node, value) {
        node.textContent = text(value);
    }

    // --- What the page shows -------------------------------------------------------------

    function makeEntry(shot) {
        const row = document.createElement('li');
        row.dataset.n = text(shot.n);
        const number = document.createElement('span');
        number.className = 'n';
        number.textContent = text(shot.n);
        const score = document.createElement('span');
        score.className = 'score';
        score.textContent = text(shot.score);
        const dir = document.createElement('span');
        dir.className = 'dir';
        dir.textContent = text(shot.dir);
        row.append(number, score, dir);
        if (shot.inner === true) {
            row.classList.add('inner');
        }

        let hole = null;
        const caliber = finite(shot.caliberMm) ? shot.caliberMm : faceCaliberMm;
        if (finite(shot.x) && finite(shot.y) && caliber > 0) {
            hole = document.createElementNS(SVG_NS, 'circle');
            hole.setAttribute('cx', String(shot.x));
            hole.setAttribute('cy', String(shot.y));
            hole.setAttribute('r', String(caliber / 2));
            hole.dataset.n = text(shot.n);
            reachMm = Math.max(reachMm, Math.max(Math.abs(shot.x), Math.abs(shot.y)) + caliber / 2);
        }
        return { row, hole };
    }

    // Shows the rings, or more of the card when a hole lies outside them: the holes' viewBox is
    // the square shown, and the face's picture is scaled so that its millimetres meet them.
    function fitFace() {
        const wanted = Math.max(faceViewMm, reachMm * 1.05);
        const half = Math.min(faceExtentMm, wanted);
        view.holes.setAttribute('viewBox', `${-half} ${-half} ${2 * half} ${2 * half}`);
        view.face.style.setProperty('--zoom', String(faceExtentMm / half));
    }

    function markNewest(entry) {
        if (newest) {
            newest.row.classList.remove('newest');
            if (newest.hole) {
                newest.hole.classList.remove('newest');
            }
        }
        newest = entry || null;
        if (newest) {
            newest.row.classList.add('newest');
            if (newest.hole) {
                newest.hole.classList.add('newest');
                // Drawn last, over every other hole.
                view.holes.appendChild(newest.hole);
            }
        }
    }

    function showCurrent(shot) {
        const has = shot !== null && typeof shot === 'object';
        view.current.hidden = !has;
        setText(view.currentLabel, has ? texts.shot : '');
        setText(view.currentNumber, has ? shot.n : '');
        // The big score as the program's score pane writes it (decimal or whole); the list's
        // text where a message has no pane text.
        const score = has && typeof shot.paneScore === 'string' ? shot.paneScore
            : has ? shot.score : '';
        setText(view.currentScore, score);
        setText(view.currentDir, has ? shot.dir : '');
        view.current.classList.toggle('inner', has && shot.inner === true);
    }

    function showTotals(seriesTotal, matchTotal) {
        setText(view.seriesTotal, seriesTotal);
        setText(view.matchTotal, matchTotal);
        view.matchTotal.parentElement.hidden = text(matchTotal) === '';
    }

    function showNoShots() {
        view.noShots.hidden = !hasSeries || entries.length > 0;
    }

    // Whether the list, where it scrolls by itself (the big screen's), keeps its end in sight:
    // true until the viewer scrolls up from where the page put it, true again once they scroll
    // back to the end. Rows that wrap anew (the face's picture came, the window was resized)
    // do not count as scrolling up.
    let followingEnd = true;
    let pinnedTop = 0;

    function listAtEnd() {
        const list = view.shots;
        return list.scrollHeight - list.scrollTop - list.clientHeight < 4;
    }

    function followEnd() {
        if (followingEnd) {
            view.shots.scrollTop = view.shots.scrollHeight;
            pinnedTop = view.shots.scrollTop;
        }
    }

    view.shots.addEventListener('scroll', () => {
        if (listAtEnd()) {
            followingEnd = true;
            pinnedTop = view.shots.scrollTop;
        } else if (view.shots.scrollTop < pinnedTop - 4) {
            followingEnd = false;
        }
    }, { passive: true });
    new ResizeObserver(followEnd).observe(view.shots);

    function showFace(face) {
        if (face && typeof face === 'object') {
            setText(view.faceName, face.name);
            faceExtentMm = finite(face.extentMm) && face.extentMm > 0 ? face.extentMm : 40;
            faceViewMm = finite(face.viewMm) && face.viewMm > 0
                ? Math.min(face.viewMm, faceExtentMm) : faceExtentMm;
            faceCaliberMm = finite(face.caliberMm) ? face.caliberMm : 0;
            const source = text(face.svg);
            // Set only when it changes: the same face is not loaded again at every snapshot.
            if (view.face.getAttribute('src') !== source) {
                view.face.setAttribute('src', source);
            }
            view.face.alt = text(face.name);
            view.face.hidden = false;
            view.holes.hidden = false;
            view.noSession.hidden = true;
        } else {
            setText(view.faceName, '');
            view.face.removeAttribute('src');
            view.face.alt = '';
            view.face.hidden = true;
            view.holes.hidden = true;
            faceCaliberMm = 0;
            setText(view.noSession, texts.noSession);
            view.noSession.hidden = false;
        }
    }

    function applySnapshot(message) {
        texts = { ...ENGLISH };
        if (message.texts && typeof message.texts === 'object') {
            for (const [key, value] of Object.entries(message.texts)) {
                if (typeof value === 'string') {
                    texts[key] = value;
                }
            }
        }
        if (typeof message.lang === 'string' && message.lang !== '') {
            document.documentElement.lang = message.lang;
        }
        const lane = text(message.lane);
        document.title = lane === '' ? texts.title : `${lane} · ${texts.title}`;
        setText(view.reconnecting, texts.reconnecting);
        setText(view.noShots, texts.noShots);
        setText(view.matchLabel, texts.match);

        setText(view.lane, lane);
        setText(view.shooter, message.shooter);
        // What each value is, for a screen reader and the pointer's tooltip.
        view.lane.title = texts.lane;
        view.shooter.title = texts.shooter;
        view.faceName.title = texts.face;
        const connection = message.connection && typeof message.connection === 'object'
            ? message.connection : {};
        setText(view.connection, connection.text);
        view.connection.dataset.state = text(connection.state) || 'none';

        showFace(message.face);

        const series = message.series && typeof message.series === 'object' ? message.series : null;
        hasSeries = series !== null;
        view.scores.hidden = !hasSeries;
        document.body.classList.toggle('sighting', hasSeries && series.isMatch !== true);
        setText(view.seriesTitle, hasSeries ? series.title : '');

        newest = null;
        entries = [];
        reachMm = 0;
        const rows = document.createDocumentFragment();
        const holes = document.createDocumentFragment();
        const shots = hasSeries && Array.isArray(series.shots) ? series.shots : [];
        for (const shot of shots) {
            if (!shot || typeof shot !== 'object') {
                continue;
            }
            const entry = makeEntry(shot);
            entries.push(entry);
            rows.appendChild(entry.row);
            if (entry.hole) {
                holes.appendChild(entry.hole);
            }
        }
        view.shots.replaceChildren(rows);
        view.holes.replaceChildren(holes);
        fitFace();
        const newestIndex = message.newest;
        markNewest(Number.isInteger(newestIndex) ? entries[newestIndex] : null);
        followingEnd = true;
        followEnd();

        showCurrent(message.current === undefined ? null : message.current);
        showTotals(hasSeries ? series.total : '', message.matchTotal);
        showNoShots();
    }

    function applyShot(message) {
        const shot = message.shot;
        // A shot before any snapshot, or with no series in focus, has nowhere to go: the
        // program sends a snapshot for every change of series.
        if (!hasSeries || !shot || typeof shot !== 'object') {
            return;
        }
        const reachBefore = reachMm;
        const entry = makeEntry(shot);
        entries.push(entry);
        view.shots.appendChild(entry.row);
        if (entry.hole) {
            view.holes.appendChild(entry.hole);
        }
        if (reachMm !== reachBefore) {
            fitFace();
        }
        markNewest(entry);
        showCurrent(shot);
        showTotals(message.seriesTotal, message.matchTotal);
        showNoShots();
        followEnd();
    }

    function apply(data) {
        let message;
        try {
            message = JSON.parse(data);
        } catch (error) {
            console.warn('live view: a message that is not JSON was dropped', error);
            return false;
        }
        if (!message || typeof message !== 'object') {
            return false;
        }
        if (message.type === 'pong') {
            return false;
        }
        if (message.type === 'snapshot') {
            applySnapshot(message);
        } else if (message.type === 'shot') {
            applyShot(message);
        } else {
            return false;
        }
        if (finite(message.seq)) {
            document.documentElement.dataset.seq = String(message.seq);
        }
        return true;
    }

    // --- The connection ------------------------------------------------------------------

    let socket = null;
    let pingTimer = 0;
    let retryTimer = 0;
    let retryMs = RETRY_FIRST_MS;
    let heardAt = 0;

    const token = new URLSearchParams(window.location.search).get('t') || '';

    function socketUrl() {
        const scheme = window.location.protocol === 'https:' ? 'wss:' : 'ws:';
        return `${scheme}//${window.location.host}/live?t=${encodeURIComponent(token)}`;
    }

    // Whether the program still knows this page's address. Its token lasts as long as the
    // program runs: after the program was started again, every address it gave before is
    // refused (403), and trying on would show "Reconnecting…" for ever. A program that is not
    // there, or one that cannot say, counts as still knowing it.
    async function addressStillValid() {
        try {
            const answer = await fetch(`/live.css?t=${encodeURIComponent(token)}`,
                { cache: 'no-store' });
            return answer.status !== 403;
        } catch (error) {
            return true;
        }
    }

    function showExpired() {
        setText(view.reconnecting, texts.expired);
        view.reconnecting.hidden = false;
        document.body.classList.add('offline', 'expired');
    }

    function showReconnecting(shown) {
        view.reconnecting.hidden = !shown;
        document.body.classList.toggle('offline', shown);
    }

    function scheduleRetry() {
        if (retryTimer) {
            return;
        }
        const wait = retryMs;
        retryMs = Math.min(retryMs * 2, RETRY_MAX_MS);
        retryTimer = window.setTimeout(connect, wait);
    }

    function dropped(closed, everOpen) {
        if (closed !== socket) {
            return;
        }
        socket = null;
        window.clearInterval(pingTimer);
        pingTimer = 0;
        showReconnecting(true);
        if (everOpen) {
            scheduleRetry();
            return;
        }
        // A socket refused before it opened: the program may be back with a new address.
        addressStillValid().then((valid) => {
            if (valid) {
                scheduleRetry();
            } else {
                showExpired();
            }
        });
    }

    function connect() {
        retryTimer = 0;
        let opened;
        try {
            opened = new WebSocket(socketUrl());
        } catch (error) {
            console.warn('live view: the socket could not be made', error);
            scheduleRetry();
            return;
        }
        socket = opened;
        let everOpen = false;
        opened.addEventListener('open', () => {
            if (opened !== socket) {
                return;
            }
            everOpen = true;
            showReconnecting(false);
            heardAt = Date.now();
            pingTimer = window.setInterval(() => {
                if (opened !== socket) {
                    return;
                }
                if (Date.now() - heardAt > SILENCE_MS) {
                    console.warn('live view: nothing heard from the program, opening anew');
                    opened.close();
                    dropped(opened, true);
                    return;
                }
                if (opened.readyState === WebSocket.OPEN) {
                    opened.send('{"type":"ping"}');
                }
            }, PING_MS);
        });
        opened.addEventListener('message', (event) => {
            if (opened !== socket || typeof event.data !== 'string') {
                return;
            }
            heardAt = Date.now();
            // The program is back for good once it has sent a message: the next drop starts
            // the waits at one second again.
            if (apply(event.data)) {
                retryMs = RETRY_FIRST_MS;
            }
        });
        opened.addEventListener('close', () => dropped(opened, everOpen));
        // An error is always followed by a close, which does the rest.
    }

    // The network is back, or the phone woke up: try at once rather than at the end of a long
    // wait.
    function retryNow() {
        if (socket === null && retryTimer) {
            window.clearTimeout(retryTimer);
            retryTimer = 0;
            retryMs = RETRY_FIRST_MS;
            connect();
        }
    }
    window.addEventListener('online', retryNow);
    document.addEventListener('visibilitychange', () => {
        if (document.visibilityState === 'visible') {
            retryNow();
        }
    });

    showReconnecting(true);
    connect();
})();
