// One tab plays. Every tab of the page shares the progress in IndexedDB, and a tab that wrote
// its own old copy back would undo what another tab earned; so only the tab that holds the game
// reads and writes it. The holder is the tab that holds the Web Lock "heelwell-game" (or, in a
// browser without Web Locks, the tab that answers on the BroadcastChannel "heelwell-tabs"). Any
// other tab shows "Heelwell is open in another tab" and a "Play here" button, which asks the
// holder to store its progress and hand over; the holder stops and says so, and the new tab then
// reads the latest progress and starts. A browser with neither plays without saving.
//
// Each write also checks, in the same IndexedDB transaction, that IndexedDB still holds exactly
// what this tab last read or wrote; if anything else wrote meanwhile, this tab writes nothing
// more, so it never puts back a copy older than the one stored.
'use strict';
const HeelwellTabs = (() => {
  const lockName = 'heelwell-game';
  const canLock = !!(navigator.locks && navigator.locks.request);
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('heelwell-tabs') : null;
  // A tab that handed over and was asked to play again reloads with this mark set.
  const takeOverMark = 'heelwell-play-here';

  let state = 'waiting';  // 'playing', 'handing-over', 'handed-over', 'unsaved', 'stale'
  let releaseLock = null;  // lets go of the Web Lock
  let mount = null;        // the data folder's IndexedDB-backed mount
  let known = null;        // path -> time stamp of what IndexedDB held when this tab last looked
  let writing = null;      // the write in flight, a promise
  let stopGame = () => {};

  // ---- the notice over the page ------------------------------------------------------------

  let notice = null;
  function say(text, button, onPress) {
    if (!notice) {
      notice = document.createElement('div');
      notice.id = 'tabs';
      notice.innerHTML = '<p></p><button type="button"></button>';
      document.body.appendChild(notice);
    }
    notice.querySelector('p').textContent = text;
    const b = notice.querySelector('button');
    b.textContent = button || '';
    b.hidden = !button;
    b.onclick = onPress || null;
    notice.hidden = false;
  }
  function unsay() {
    if (notice) notice.hidden = true;
  }

  // ---- reading and writing the progress ------------------------------------------------------

  const timesOf = (entries) => {
    const times = {};
    for (const path of Object.keys(entries)) times[path] = entries[path].timestamp.getTime();
    return times;
  };
  const sameTimes = (a, b) => {
    const keys = Object.keys(a);
    return keys.length === Object.keys(b).length && keys.every((k) => b[k] === a[k]);
  };

  // Reads the stored progress into the data folder, then calls `done`.
  function load(done) {
    FS.syncfs(true, (error) => {
      if (error) console.error('heelwell: stored progress could not be read: ' + error);
      IDBFS.getRemoteSet(mount, (e, remote) => {
        known = e ? {} : timesOf(remote.entries);
        done();
      });
    });
  }

  // Writes what changed in the data folder to IndexedDB, in one transaction that first checks
  // that IndexedDB holds what this tab last saw. Resolves to true when written (or nothing to).
  function write() {
    return new Promise((resolve) => {
      IDBFS.getDB(mount.mountpoint, (error, db) => {
        if (error) {
          console.error('heelwell: progress could not be stored: ' + error);
          return resolve(false);
        }
        const transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        const files = transaction.objectStore(IDBFS.DB_STORE_NAME);
        const stored = {};
        let next = null;
        transaction.oncomplete = () => {
          if (next) known = next;
          resolve(next !== null);
        };
        transaction.onabort = transaction.onerror = (event) => {
          event.preventDefault();
          if (next) console.error('heelwell: progress could not be stored: ' + transaction.error);
          resolve(false);
        };
        files.index('timestamp').openKeyCursor().onsuccess = (event) => {
          const cursor = event.target.result;
          if (cursor) {
            stored[cursor.primaryKey] = cursor.key.getTime();
            cursor.continue();
            return;
          }
          if (!sameTimes(stored, known)) {
            stale();
            transaction.abort();
            return;
          }
          // The folder as it is now, names, times and contents at one moment.
          IDBFS.getLocalSet(mount, (e, local) => {
            if (e) {
              console.error('heelwell: progress could not be stored: ' + e);
              transaction.abort();
              return;
            }
            const times = timesOf(local.entries);
            for (const path of Object.keys(times).sort()) {
              if (stored[path] === times[path]) continue;
              IDBFS.loadLocalEntry(path, (err, entry) => {
                if (!err) files.put(entry, path);
              });
            }
            for (const path of Object.keys(stored).sort().reverse()) {
              if (!(path in times)) files.delete(path);
            }
            next = times;
          });
        };
      });
    });
  }

  // Another tab wrote the progress after this one read it: this tab stops and writes nothing.
  function stale() {
    if (state === 'stale') return;
    state = 'stale';
    stopGame();
    say('Heelwell was saved by another tab; this tab stopped so as not to undo it.', 'Play here', playAgain);
  }

  // ---- who plays ------------------------------------------------------------------------------

  function playAgain() {
    sessionStorage.setItem(takeOverMark, '1');
    location.reload();
  }

  // This tab holds the game: read the progress, start, and answer whoever asks to play.
  function play(start) {
    state = 'playing';
    if (!canLock) holder.take();
    unsay();
    load(start);
  }

  // Without Web Locks a tab busy in a long step (the autoplay) cannot answer at once; so the
  // holder also leaves its mark in localStorage while it plays.
  const holder = {
    key: 'heelwell-holder',
    id: Math.random().toString(36).slice(2),
    take() {
      localStorage.setItem(this.key, this.id);
      window.addEventListener('pagehide', () => this.drop());
    },
    drop() {
      if (localStorage.getItem(this.key) === this.id) localStorage.removeItem(this.key);
    },
    elsewhere() {
      const id = localStorage.getItem(this.key);
      return !!id && id !== this.id;
    },
  };

  // Asked to hand over: stop the game (its last frame has committed), store the progress, then
  // let go.
  async function handOver() {
    if (state !== 'playing') return;
    state = 'handing-over';
    stopGame();
    await writing;
    await write();
    state = 'handed-over';
    say('Heelwell is playing in another tab now.', 'Play here', playAgain);
    if (releaseLock) releaseLock();
    if (!canLock) holder.drop();
    if (channel) channel.postMessage({type: 'handed-over'});
  }

  let onHandedOver = null;  // set while this tab waits for the holder to hand over
  let onPlaying = null;     // set while this tab asks whether anybody plays
  if (channel) {
    channel.onmessage = (event) => {
      const message = event.data || {};
      if (message.type === 'hand-over') handOver();
      else if (message.type === 'who-plays' && state === 'playing') channel.postMessage({type: 'playing'});
      else if (message.type === 'handed-over' && onHandedOver) onHandedOver();
      else if (message.type === 'playing' && onPlaying) onPlaying();
    };
  }

  // Waits with the Web Lock: the holder hands over (or closes) and the lock comes to this tab.
  function takeLock(start, ifAvailable) {
    navigator.locks.request(lockName, {ifAvailable}, (lock) => {
      if (!lock) {
        elsewhere(start);
        return undefined;
      }
      play(start);
      return new Promise((resolve) => { releaseLock = resolve; });
    });
  }

  function elsewhere(start) {
    const askToPlay = () => {
      say('Waiting for the other tab to save…');
      if (channel) channel.postMessage({type: 'hand-over'});
      if (canLock) {
        takeLock(start, false);
      } else {
        // A holder that closed without a word never answers: after a while this tab plays (its
        // writes are still checked against what is stored).
        const timer = setTimeout(() => onHandedOver(), 10000);
        onHandedOver = () => {
          onHandedOver = null;
          clearTimeout(timer);
          play(start);
        };
      }
    };
    if (sessionStorage.getItem(takeOverMark)) {
      sessionStorage.removeItem(takeOverMark);
      askToPlay();
      return;
    }
    say('Heelwell is open in another tab', 'Play here', askToPlay);
  }

  return {
    // Starts the game's tab: `start` runs once this tab may read and write the progress in the
    // data folder `dir` (an IndexedDB mount); `stop` halts the game when another tab takes over.
    start(dir, start, stop) {
      mount = FS.lookupPath(dir).node.mount;
      stopGame = stop;
      if (canLock) {
        takeLock(start, true);
      } else if (channel) {
        // Somebody who plays answers at once, or has left its mark; a short silence and no mark
        // mean nobody does.
        const timer = setTimeout(() => {
          onPlaying = null;
          if (holder.elsewhere()) elsewhere(start);
          else play(start);
        }, 300);
        onPlaying = () => {
          onPlaying = null;
          clearTimeout(timer);
          elsewhere(start);
        };
        channel.postMessage({type: 'who-plays'});
      } else {
        state = 'unsaved';
        say('This browser cannot keep two tabs of Heelwell apart, so this game is not saved.',
            'Play', unsay);
        load(start);
      }
    },
    // True while this tab runs the game.
    playing: () => state === 'playing' || state === 'unsaved',
    // Stores what changed in the data folder; only the playing tab writes. `done(written)`
    // follows; a failure has been reported.
    store(done) {
      if (state !== 'playing') return done(false);
      writing = write().then(done);
      return undefined;
    },
  };
})();
