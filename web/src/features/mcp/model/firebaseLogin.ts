import type { McpServer } from "./mcpServers";

// The Firebase server signs in with its own CLI, which needs a terminal. The
// line typed there is built from a fixed form: only the server's package
// name (with an optional version or tag) and the project's folder come from
// the record, each checked or quoted, so nothing else from it reaches a shell.
const FIREBASE_PACKAGE = /^firebase-tools(@[A-Za-z0-9._-]+)?$/;

export type FirebaseLoginCommand = { ok: true; command: string } | { ok: false; code: "mcp-firebase-package" };

/** A text as one single-quoted shell word. */
function shellWord(text: string): string {
  return `'${text.replaceAll("'", `'\\''`)}'`;
}

/**
 * The terminal line that signs the Firebase CLI in, in the project's folder
 * when known; the shell ends with it, so the end of the session says the sign-in is over.
 */
export function firebaseLoginCommand(server: Pick<McpServer, "args">, cwd?: string | null): FirebaseLoginCommand {
  const named = server.args.filter((arg) => arg.startsWith("firebase-tools"));
  const pkg = named.length === 1 ? named[0] : "";
  if (!FIREBASE_PACKAGE.test(pkg)) return { ok: false, code: "mcp-firebase-package" };
  const login = `npx -y ${pkg} login; exit`;
  return { ok: true, command: cwd ? `cd ${shellWord(cwd)} && ${login}` : login };
}
