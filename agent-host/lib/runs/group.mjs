import { readdir, readFile } from 'node:fs/promises';

import { signalGroup } from '../providers/tool_process.mjs';

// Ending a run's whole process group: TERM first so servers can shut down,
// KILL to whatever still lingers after a grace period.

const POLL_MS = 50;

/**
 * The live processes of a group. A process that has ended but that nobody
 * reaped (a zombie) no longer runs, so it does not count.
 * @param {number} group
 * @returns {Promise<number[]>}
 */
export async function groupMembers(group) {
  const members = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
    // pid (comm) state ppid pgrp ...: comm may hold spaces, so split after ")".
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (fields[0] !== 'Z' && Number(fields[2]) === group) members.push(Number(entry));
  }
  return members;
}

/** @param {number} group @param {number} timeoutMs */
async function waitGroupGone(group, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if ((await groupMembers(group)).length === 0) return true;
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
  }
  return (await groupMembers(group)).length === 0;
}

/**
 * Ends every process of `group`; resolves once none is left.
 * @param {number} group
 * @param {number} graceMs
 */
export async function endGroup(group, graceMs) {
  signalGroup(group, 'SIGTERM');
  if (await waitGroupGone(group, graceMs)) return;
  signalGroup(group, 'SIGKILL');
  await waitGroupGone(group, graceMs);
}
