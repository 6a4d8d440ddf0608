// A real git repository in a scratch folder for the browser-road tests, with
// a fixed author and no user configuration leaking in.
import { execFileSync } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

const AUTHOR = { name: "Ada", email: "ada@example.org" };

/** Creates the folder with `git init -b main`; `git(...args)` runs there and answers its trimmed output. */
export async function scratchRepository(prefix) {
  const dir = await mkdtemp(path.join(tmpdir(), prefix));
  const git = (...args) =>
    execFileSync("git", args, {
      cwd: dir,
      encoding: "utf8",
      env: {
        ...process.env,
        GIT_AUTHOR_NAME: AUTHOR.name,
        GIT_AUTHOR_EMAIL: AUTHOR.email,
        GIT_COMMITTER_NAME: AUTHOR.name,
        GIT_COMMITTER_EMAIL: AUTHOR.email,
        GIT_CONFIG_GLOBAL: "/dev/null",
      },
    }).trim();
  git("init", "-q", "-b", "main");
  return { dir, git, remove: () => rm(dir, { recursive: true, force: true }) };
}
