// The check a teammate's run passes before its branch leaves this computer:
// files that hold credentials by their nature, and added lines that look
// like keys or tokens. What it finds blocks the push.
import { translate } from "@/platform/i18n/translator";

export interface SecretFinding {
  kind: "path" | "secret";
  path: string;
  reason: string;
  /** The line of the file, counted in the new version, for a "secret" finding. */
  line?: number;
}

export interface BranchSnapshotForScan {
  files?: ReadonlyArray<{ path: string; status: string }>;
  diff?: string;
}

type Rule = { reasonKey: string; test: (text: string) => boolean };

const folderRule = (folders: string[]) => (path: string) =>
  folders.some((folder) => `/${path}`.includes(`/${folder}/`));

const PATH_RULES: Array<{ reasonKey: string; matches: (name: string, path: string) => boolean }> = [
  {
    reasonKey: "envFile",
    matches: (name) => /^\.env(\..+)?$/i.test(name) && !/\.(example|sample|template|dist)$/i.test(name),
  },
  {
    reasonKey: "keyOrCertificate",
    matches: (name) => /\.(pem|key|p12|pfx|jks|keystore|mobileprovision|ppk)$/i.test(name),
  },
  { reasonKey: "sshKey", matches: (name) => /^id_(rsa|dsa|ecdsa|ed25519)$/.test(name) },
  {
    reasonKey: "toolCredentials",
    matches: (name) => /^(\.npmrc|\.netrc|\.pypirc|\.git-credentials|\.yarnrc\.yml)$/i.test(name),
  },
  {
    reasonKey: "jsonCredentials",
    matches: (name) =>
      /^(auth|credentials|mcp[-_]?credentials|service[-_]?account[^/]*|client_secret[^/]*)\.json$/i.test(name),
  },
  {
    reasonKey: "credentialsFolder",
    matches: (_name, path) => folderRule([".ssh", ".aws", ".gnupg", ".docker", ".kube", ".config/gh"])(path),
  },
  { reasonKey: "agentState", matches: (_name, path) => folderRule([".pi/agent"])(path) },
  { reasonKey: "productState", matches: (_name, path) => folderRule([".plinthwick"])(path) },
];

function isJsonObjectPart(part: string): boolean {
  try {
    const text = atob(
      part
        .replace(/-/g, "+")
        .replace(/_/g, "/")
        .padEnd(Math.ceil(part.length / 4) * 4, "="),
    );
    const parsed: unknown = JSON.parse(text);
    return parsed !== null && typeof parsed === "object" && !Array.isArray(parsed);
  } catch {
    return false;
  }
}

function containsJwt(text: string): boolean {
  for (const match of text.matchAll(/\b([A-Za-z0-9_-]{10,})\.([A-Za-z0-9_-]{10,})\.([A-Za-z0-9_-]{10,})/g)) {
    if (isJsonObjectPart(match[1]) && isJsonObjectPart(match[2])) return true;
  }
  return false;
}

/** Bits per character: a value typed by hand repeats itself, a generated one does not. */
function entropyOf(value: string): number {
  const counts = new Map<string, number>();
  for (const character of value) counts.set(character, (counts.get(character) ?? 0) + 1);
  let bits = 0;
  for (const count of counts.values()) {
    const share = count / value.length;
    bits -= share * Math.log2(share);
  }
  return bits;
}

const ASSIGNED_SECRET =
  /(?:service_role|api[_-]?key|secret[_-]?key|access[_-]?token|auth[_-]?token|client[_-]?secret|password|passwd)["']?\s*[:=]\s*["']?([A-Za-z0-9_\-/+=]{16,})/gi;
const MIN_ASSIGNED_ENTROPY = 3;

function containsAssignedSecret(text: string): boolean {
  for (const match of text.matchAll(ASSIGNED_SECRET)) {
    if (entropyOf(match[1]) >= MIN_ASSIGNED_ENTROPY) return true;
  }
  return false;
}

const pattern = (expression: RegExp) => (text: string) => expression.test(text);

const CONTENT_RULES: Rule[] = [
  {
    reasonKey: "privateKey",
    test: pattern(/-----BEGIN (?:(?:RSA|EC|DSA|OPENSSH|PGP|ENCRYPTED) )?PRIVATE KEY(?: BLOCK)?-----/),
  },
  { reasonKey: "awsKey", test: pattern(/\b(?:AKIA|ASIA|ABIA|ACCA)[0-9A-Z]{16}\b/) },
  { reasonKey: "anthropicKey", test: pattern(/\bsk-ant-(?:api|admin)\d{2}-[A-Za-z0-9_-]{20,}/) },
  { reasonKey: "openaiKey", test: pattern(/\bsk-(?!ant-)(?:(?:proj|svcacct|admin)-)?[A-Za-z0-9_-]{20,}/) },
  { reasonKey: "githubToken", test: pattern(/\b(?:gh[pousr]_[A-Za-z0-9]{36}\b|github_pat_[A-Za-z0-9_]{22,})/) },
  { reasonKey: "gitlabToken", test: pattern(/\bglpat-[A-Za-z0-9_-]{20,}/) },
  { reasonKey: "slackToken", test: pattern(/\bxox[abposr]-[A-Za-z0-9-]{10,}/) },
  { reasonKey: "googleKey", test: pattern(/\bAIza[0-9A-Za-z_-]{35}(?![0-9A-Za-z_-])/) },
  { reasonKey: "supabaseToken", test: pattern(/\bsbp_[0-9a-f]{40}\b/) },
  { reasonKey: "stripeKey", test: pattern(/\b(?:sk|rk)_(?:live|test)_[0-9A-Za-z]{16,}/) },
  { reasonKey: "npmToken", test: pattern(/\bnpm_[A-Za-z0-9]{36}\b/) },
  { reasonKey: "jwt", test: containsJwt },
  { reasonKey: "assignedSecret", test: containsAssignedSecret },
];

const PLACEHOLDER = /xxx|\.\.\.|<[^>]+>|\$\{|your[_-]|example|changeme|placeholder|redacted|dummy/i;

function reason(key: string): string {
  return translate(`secretScan.${key}`);
}

/** The added lines of a unified diff, by file and by line number in the new version. */
function addedLines(diff: string): Array<{ path: string; line: number; text: string }> {
  const added = [];
  let path: string | null = null;
  let line = 0;
  for (const raw of diff.split("\n")) {
    if (raw.startsWith("+++ ")) {
      const name = raw.slice(4).trim().replace(/\t.*$/, "");
      path = name === "/dev/null" ? null : name.replace(/^b\//, "");
      continue;
    }
    if (raw.startsWith("---") || raw.startsWith("diff --git")) continue;
    const hunk = /^@@ -\d+(?:,\d+)? \+(\d+)(?:,\d+)? @@/.exec(raw);
    if (hunk) {
      line = Number(hunk[1]);
      continue;
    }
    if (raw.startsWith("+")) {
      if (path) added.push({ path, line, text: raw.slice(1) });
      line += 1;
    } else if (!raw.startsWith("-") && !raw.startsWith("\\")) {
      line += 1;
    }
  }
  return added;
}

/** What of a branch's changes must not leave this computer; ok when nothing. */
export function scanBranchForSecrets(snapshot: BranchSnapshotForScan): { ok: boolean; findings: SecretFinding[] } {
  const findings: SecretFinding[] = [];
  const seen = new Set<string>();
  const add = (finding: SecretFinding) => {
    const identity = `${finding.kind}\n${finding.path}\n${finding.reason}`;
    if (seen.has(identity)) return;
    seen.add(identity);
    findings.push(finding);
  };
  for (const file of snapshot.files ?? []) {
    if (/^d/i.test(file.status)) continue;
    const name = file.path.split("/").pop() ?? file.path;
    const rule = PATH_RULES.find((candidate) => candidate.matches(name, file.path));
    if (rule) add({ kind: "path", path: file.path, reason: reason(rule.reasonKey) });
  }
  for (const added of addedLines(snapshot.diff ?? "")) {
    if (PLACEHOLDER.test(added.text)) continue;
    for (const rule of CONTENT_RULES) {
      if (rule.test(added.text)) {
        add({ kind: "secret", path: added.path, reason: reason(rule.reasonKey), line: added.line });
      }
    }
  }
  return { ok: findings.length === 0, findings };
}

/** The findings as the blocked push names them: file, line and reason, the first `max` of them. */
export function findingsLabel(findings: readonly SecretFinding[], max = 6): string {
  const shown = findings
    .slice(0, max)
    .map((finding) => `${finding.path}${finding.line ? `:${finding.line}` : ""} (${finding.reason})`);
  const rest = findings.length - max;
  return shown.join(", ") + (rest > 0 ? ` +${rest}` : "");
}
