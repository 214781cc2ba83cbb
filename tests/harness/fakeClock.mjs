// A clock for modules that take one (now, setTimeout, clearTimeout): time moves only with tick(),
// which runs the timers that fall due in order. Works the same on every node version.
export function createFakeClock(start = 1_000_000) {
  let time = start;
  let nextId = 1;
  const pending = new Map(); // id -> { at, fn }
  return {
    now: () => time,
    setTimeout(fn, ms = 0) {
      const id = nextId++;
      pending.set(id, { at: time + Math.max(0, Number(ms) || 0), fn });
      return id;
    },
    clearTimeout(id) {
      pending.delete(id);
    },
    tick(ms) {
      const end = time + ms;
      for (;;) {
        let dueId = null;
        let due = null;
        for (const [id, entry] of pending) {
          if (entry.at <= end && (!due || entry.at < due.at)) {
            dueId = id;
            due = entry;
          }
        }
        if (!due) break;
        pending.delete(dueId);
        time = due.at;
        due.fn();
      }
      time = end;
    },
    pendingCount: () => pending.size,
  };
}
