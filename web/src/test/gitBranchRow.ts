import type { GitBranchRow } from "@/features/git";

/** A branch row of a folder's git tree as the host reports it: local, one commit, on origin, nothing to do. */
export function gitBranchRow(name: string, fields: Partial<GitBranchRow> = {}): GitBranchRow {
  return {
    name,
    sha: `${name}-sha`,
    shortSha: "abc1234",
    subject: `Work on ${name}`,
    date: "2026-12-01",
    parent: "main",
    baseCommit: "main-sha",
    current: false,
    merged: false,
    local: true,
    ahead: 0,
    behind: 0,
    upstream: `origin/${name}`,
    aheadRemote: 0,
    behindRemote: 0,
    pushed: true,
    ...fields,
  };
}
