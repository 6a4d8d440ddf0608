// CPU time by thread of the processes a bench names, read from /proc: a
// snapshot now, and the difference between two snapshots grouped by process
// and thread name (threads of one name, such as a pool's, summed).
import { readdir, readFile } from "node:fs/promises";

const TICKS_PER_SECOND = 100;

/** The fields of a /proc stat line after the command name: [state, ppid, pgrp, session, ...]. */
function statFields(text) {
  const close = text.lastIndexOf(")");
  return { name: text.slice(text.indexOf("(") + 1, close), fields: text.slice(close + 2).split(" ") };
}

async function readStat(file) {
  try {
    return statFields(await readFile(file, "utf8"));
  } catch {
    return null; // gone meanwhile
  }
}

/** Every process whose session is one of `sessions`. */
async function processesOf(sessions) {
  const found = [];
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readStat(`/proc/${entry}/stat`);
    if (stat && sessions.has(Number(stat.fields[3]))) found.push({ pid: Number(entry), name: stat.name, session: Number(stat.fields[3]) });
  }
  return found;
}

/** The session of `pid` (a launched application's, or this process's own). */
export async function sessionOf(pid) {
  const stat = await readStat(`/proc/${pid}/stat`);
  return stat ? Number(stat.fields[3]) : null;
}

/**
 * Milliseconds of CPU by "process/thread" key for every thread of the processes in `sessions` (a Map of
 * session to the label its processes' names are prefixed with).
 */
export async function threadTicks(sessions) {
  const totals = new Map();
  for (const { pid, name, session } of await processesOf(sessions)) {
    let threads = [];
    try {
      threads = await readdir(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of threads) {
      const stat = await readStat(`/proc/${pid}/task/${tid}/stat`);
      if (!stat) continue;
      const ticks = Number(stat.fields[11]) + Number(stat.fields[12]);
      const key = `${sessions.get(session)}${name}/${stat.name.replace(/[0-9]+$/, "#")}`;
      totals.set(key, (totals.get(key) ?? 0) + (ticks * 1000) / TICKS_PER_SECOND);
    }
  }
  return totals;
}

/** What each key took between two snapshots, the largest first, those under `floorMs` left out. */
export function ticksBetween(before, after, floorMs = 30) {
  return [...after.entries()]
    .map(([key, ms]) => [key, ms - (before.get(key) ?? 0)])
    .filter(([, ms]) => ms >= floorMs)
    .sort((a, b) => b[1] - a[1]);
}
