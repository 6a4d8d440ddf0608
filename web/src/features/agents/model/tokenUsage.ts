import { getCurrentLocale, translate, translateFor } from "@/platform/i18n/translator";
import { SUPPORTED_LOCALES, type LocaleCode } from "@/platform/i18n/locales";
import type { AgentEvent } from "./agentEvents";

/** The tokens and cost of one agent turn. */
export type TokenUsage = {
  input: number;
  output: number;
  cacheRead: number;
  cacheWrite: number;
  totalTokens: number;
  cost: number;
};

const ZERO_USAGE: TokenUsage = { input: 0, output: 0, cacheRead: 0, cacheWrite: 0, totalTokens: 0, cost: 0 };

function count(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0;
}

function withTotal(usage: Omit<TokenUsage, "totalTokens"> & { totalTokens: number }): TokenUsage {
  const totalTokens = usage.totalTokens || usage.input + usage.output + usage.cacheRead + usage.cacheWrite;
  return { ...usage, totalTokens };
}

/** A usage record from whatever a provider reported, or null when it is not an object. */
export function normalizeUsage(value: unknown): TokenUsage | null {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const raw = value as Record<string, unknown>;
  const cost =
    raw.cost && typeof raw.cost === "object" ? count((raw.cost as Record<string, unknown>).total) : count(raw.cost);
  return withTotal({
    input: count(raw.input),
    output: count(raw.output),
    cacheRead: count(raw.cacheRead),
    cacheWrite: count(raw.cacheWrite),
    totalTokens: count(raw.totalTokens),
    cost,
  });
}

/** The usage of the last event that carries one, else zeros. */
export function lastUsage(events: readonly AgentEvent[]): TokenUsage {
  for (let index = events.length - 1; index >= 0; index -= 1) {
    const usage = normalizeUsage(events[index].usage);
    if (usage) return usage;
  }
  return { ...ZERO_USAGE };
}

export function hasTokenUsage(usage: TokenUsage | null | undefined): boolean {
  return Boolean(usage && (usage.input || usage.output || usage.cacheRead || usage.cacheWrite || usage.totalTokens));
}

const GROUP_SEPARATORS: Record<LocaleCode, string> = { en: ",", fr: " ", it: ".", de: ".", es: "." };

function grouped(value: number, locale: LocaleCode): string {
  return String(Math.round(value)).replace(/\B(?=(\d{3})+(?!\d))/g, GROUP_SEPARATORS[locale]);
}

/** The token line in the current language ("Token utilizzati: …"), or "" when nothing was counted. */
export function formatTokenUsage(usage: TokenUsage): string {
  if (!hasTokenUsage(usage)) return "";
  const locale = getCurrentLocale();
  const number = (value: number) => ({ count: grouped(value, locale) });
  const parts = [
    translate("workspace.tokensTotal", number(usage.totalTokens)),
    translate("workspace.tokensInput", number(usage.input)),
    translate("workspace.tokensOutput", number(usage.output)),
  ];
  if (usage.cacheRead) parts.push(translate("workspace.tokensCacheRead", number(usage.cacheRead)));
  if (usage.cacheWrite) parts.push(translate("workspace.tokensCacheWrite", number(usage.cacheWrite)));
  if (usage.cost) parts.push(translate("workspace.tokensCost", { amount: usage.cost.toFixed(4) }));
  return translate("workspace.tokensLine", { parts: parts.join(" · ") });
}

function escaped(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

// The prefix of any language, with or without a space before its colon (French writes one).
const TOKEN_LINE = new RegExp(
  `^\\s*(?:${SUPPORTED_LOCALES.map((locale) => escaped(translateFor(locale, "workspace.tokensPrefix"))).join("|")})\\s*:`,
  "i",
);

function lastLineStart(text: string): number {
  const trimmedEnd = text.replace(/\s+$/, "");
  return trimmedEnd.lastIndexOf("\n") + 1;
}

function tokenLineOf(text: string): string | null {
  const line = text.replace(/\s+$/, "").slice(lastLineStart(text));
  return TOKEN_LINE.test(line) ? line : null;
}

/** The text without a token line at its end. */
export function withoutTokenLine(text: string): string {
  if (!tokenLineOf(text)) return text;
  return text.slice(0, lastLineStart(text)).replace(/\s+$/, "");
}

/** The text with exactly one token line at its end, after a blank line. */
export function withTokenLine(text: string, usage: TokenUsage): string {
  const base = withoutTokenLine(text);
  const line = formatTokenUsage(usage);
  if (!line) return base;
  return base ? `${base}\n\n${line}` : line;
}

export function usageMetadata<T extends Record<string, unknown>>(
  base: T,
  usage: TokenUsage,
): T & { usage: TokenUsage } {
  return { ...base, usage };
}

const NUMBER = "([\\d.,\\s\\u00a0\\u202f]*\\d)";
const TOTAL = new RegExp(`${NUMBER}\\s*(?:totali|totales|gesamt|au total|total)`, "i");

function readNumber(match: RegExpExecArray | null): number {
  if (!match) return 0;
  return Number(match[1].replace(/[.,\s\u00a0\u202f]/g, "")) || 0;
}

function partNumber(parts: string[], marker: RegExp): number {
  for (const part of parts) {
    const match = new RegExp(`^${marker.source}\\s*${NUMBER}`).exec(part.trim());
    if (match) return readNumber(match);
  }
  return 0;
}

function usageFromLine(line: string): TokenUsage {
  const missing = SUPPORTED_LOCALES.some(
    (locale) => line.trim().toLowerCase() === translateFor(locale, "workspace.tokensMissing").toLowerCase(),
  );
  if (missing) return { ...ZERO_USAGE };
  const parts = line.slice(line.indexOf(":") + 1).split("·");
  const input = partNumber(parts, /↑/);
  const output = partNumber(parts, /↓/);
  const total = readNumber(TOTAL.exec(line));
  return {
    input,
    output,
    cacheRead: partNumber(parts, /R/),
    cacheWrite: partNumber(parts, /W/),
    totalTokens: total || input + output,
    cost: 0,
  };
}

/** A message's usage: from its metadata, else read back from the token line of older messages. */
export function usageOfMessage(message: {
  content: string;
  metadata?: Record<string, unknown> | null;
}): TokenUsage | null {
  const stored = normalizeUsage(message.metadata?.usage);
  if (stored) return stored;
  const line = tokenLineOf(message.content);
  return line ? usageFromLine(line) : null;
}
