import { describe, expect, it } from "vitest";
import { findingsLabel, scanBranchForSecrets } from "./secretScan";

// Token-shaped values are built here rather than written out, so that this
// file itself never reads as holding one.
const run = (characters: string, length: number) =>
  characters.repeat(Math.ceil(length / characters.length)).slice(0, length);
const base64url = (value: object) => btoa(JSON.stringify(value)).replace(/=+$/, "");
const KEYISH = "aB3dE5fG7hJ9kL1mN2pQ4rS6tU8vW0xY";

function addedFile(path: string, lines: string[]): string {
  return [`diff --git a/${path} b/${path}`, "--- /dev/null", `+++ b/${path}`, `@@ -0,0 +1,${lines.length} @@`]
    .concat(lines.map((line) => `+${line}`))
    .join("\n");
}

function scanLine(line: string) {
  return scanBranchForSecrets({
    files: [{ path: "src/config.ts", status: "A" }],
    diff: addedFile("src/config.ts", [line]),
  }).findings.map((finding) => finding.reason);
}

describe("secret scan of added lines", () => {
  it.each([
    ["a PEM private key", "-----BEGIN RSA PRIVATE KEY-----", "chiave privata"],
    ["an OpenSSH private key", "-----BEGIN OPENSSH PRIVATE KEY-----", "chiave privata"],
    ["an AWS key id", `const id = "AKIA${run("Q7ZR", 16)}";`, "AWS access key"],
    ["an Anthropic key", `key = sk-ant-api03-${run(KEYISH, 40)}`, "chiave Anthropic"],
    ["an OpenAI project key", `sk-proj-${run(KEYISH, 30)}`, "chiave stile OpenAI"],
    ["a classic GitHub token", `ghp_${run(KEYISH, 36)}`, "token GitHub"],
    ["a fine-grained GitHub token", `github_pat_${run(KEYISH, 30)}`, "token GitHub"],
    ["a GitLab token", `glpat-${run(KEYISH, 20)}`, "token GitLab"],
    ["a Slack token", `xoxb-1234567890-${run(KEYISH, 12)}`, "token Slack"],
    ["a Google API key", `AIza${run(KEYISH, 35)}`, "chiave Google API"],
    ["a Supabase token", `sbp_${run("0123456789abcdef", 40)}`, "token Supabase"],
    ["a Stripe key", `sk_live_${run(KEYISH, 24)}`, "chiave Stripe"],
    ["an npm token", `npm_${run(KEYISH, 36)}`, "token npm"],
    [
      "a JWT",
      `${base64url({ alg: "HS256", typ: "JWT" })}.${base64url({ sub: "1234567890" })}.${run(KEYISH, 20)}`,
      "JWT",
    ],
    ["a password in clear", `DB_PASSWORD="${run(KEYISH, 20)}"`, "credenziale assegnata in chiaro"],
    ["a quoted api key in JSON", `"apiKey": "${run(KEYISH, 24)}"`, "credenziale assegnata in chiaro"],
  ])("finds %s", (_what, line, reason) => {
    expect(scanLine(line)).toContain(reason);
  });

  it.each([
    ["a placeholder key", `OPENAI_API_KEY=sk-proj-your-key-${run(KEYISH, 30)}`],
    ["an example value", `password = "example${run(KEYISH, 20)}"`],
    ["a template", "token: ${GITHUB_TOKEN}"],
    ["a value in angle brackets", "client_secret: <client-secret-goes-here>"],
    ["a repeated value typed by hand", `password = "${run("ab", 20)}"`],
    ["a short password", 'password = "hunter2"'],
    ["three dots to cut a key", `ghp_${run(KEYISH, 10)}...`],
    ["a public key", "-----BEGIN PUBLIC KEY-----"],
  ])("leaves %s alone", (_what, line) => {
    expect(scanLine(line)).toEqual([]);
  });

  it("names the file and the line of the new version, once per file and reason", () => {
    const diff = [
      "diff --git a/deploy/run.sh b/deploy/run.sh",
      "--- a/deploy/run.sh",
      "+++ b/deploy/run.sh",
      "@@ -10,2 +10,4 @@",
      " echo start",
      "-old line",
      "+-----BEGIN PRIVATE KEY-----",
      "+-----BEGIN EC PRIVATE KEY-----",
      " echo end",
    ].join("\n");
    const { ok, findings } = scanBranchForSecrets({ files: [{ path: "deploy/run.sh", status: "M" }], diff });
    expect(ok).toBe(false);
    expect(findings).toEqual([{ kind: "secret", path: "deploy/run.sh", reason: "chiave privata", line: 11 }]);
  });
});

describe("secret scan of file paths", () => {
  it.each([
    [".env", "file .env"],
    ["app/.env.production", "file .env"],
    ["certs/server.pem", "chiave o certificato"],
    ["keys/id_ed25519", "chiave SSH"],
    [".npmrc", "credenziali di un tool"],
    ["config/service-account-prod.json", "credenziali JSON"],
    ["client_secret_123.apps.json", "credenziali JSON"],
    ["home/.aws/config", "cartella di credenziali"],
    [".config/gh/hosts.yml", "cartella di credenziali"],
    [".pi/agent/state.json", "stato dell’agente"],
    [".plinthwick/settings.json", "stato di Plinthwick Office"],
  ])("finds %s", (path, reason) => {
    expect(scanBranchForSecrets({ files: [{ path, status: "A" }], diff: "" }).findings).toEqual([
      { kind: "path", path, reason },
    ]);
  });

  it.each([".env.example", "keys/id_ed25519.pub", "docs/auth.md", "src/keyboard.ts"])("leaves %s alone", (path) => {
    expect(scanBranchForSecrets({ files: [{ path, status: "A" }], diff: "" }).ok).toBe(true);
  });

  it("does not count a deleted file", () => {
    expect(scanBranchForSecrets({ files: [{ path: ".env", status: "D" }], diff: "" }).ok).toBe(true);
  });
});

describe("the findings label", () => {
  it("shows six findings with their lines and counts the rest", () => {
    const findings = Array.from({ length: 8 }, (_, index) => ({
      kind: "secret" as const,
      path: `f${index}.ts`,
      reason: "JWT",
      line: index + 1,
    }));
    expect(findingsLabel(findings)).toBe(
      "f0.ts:1 (JWT), f1.ts:2 (JWT), f2.ts:3 (JWT), f3.ts:4 (JWT), f4.ts:5 (JWT), f5.ts:6 (JWT) +2",
    );
    expect(findingsLabel([{ kind: "path", path: ".env", reason: "file .env" }])).toBe(".env (file .env)");
  });
});
