import { collapseSpaces } from "./colors";

export const MENTION_LIMIT = 20;
const ZERO_WIDTH_SPACE = "\u200b";
const UUID = "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}";
// "@[" name "](" id ")": inside the name "\", "[" and "]" come escaped.
const MENTION = new RegExp(String.raw`@\[((?:\\.|[^\\\]])*)\]\((${UUID})\)`, "g");

/** The markup of one mention. */
export function mentionMarkup(name: string, userId: string): string {
  const escaped = collapseSpaces(name).replace(/[\\[\]]/g, (character) => `\\${character}`);
  return `@[${escaped}](${userId})`;
}

export interface Mention {
  name: string;
  userId: string;
  /** Where the markup starts and ends in the text. */
  start: number;
  end: number;
}

/** Every mention of a text in order, with the name unescaped and the id in lower case. */
export function parseMentions(text: string): Mention[] {
  return Array.from(text.matchAll(MENTION), (match) => ({
    name: match[1].replace(/\\(.)/g, "$1"),
    userId: match[2].toLowerCase(),
    start: match.index,
    end: match.index + match[0].length,
  }));
}

/** The distinct mentioned user ids, at most twenty, in order of first mention. */
export function mentionedUserIds(text: string): string[] {
  return [...new Set(parseMentions(text).map((mention) => mention.userId))].slice(0, MENTION_LIMIT);
}

/** A comment with photos and no words is stored as one zero-width space. */
export function commentContentForSave(text: string, photoCount: number): string {
  return isBlankComment(text) && photoCount > 0 ? ZERO_WIDTH_SPACE : text;
}

export function isBlankComment(text: string): boolean {
  return text.replaceAll(ZERO_WIDTH_SPACE, "").trim() === "";
}

const LINK = /https?:\/\/[^\s"'<>]+/g;
const LINK_TRAILER = /[),.;:!?]+$/;

export interface TextLink {
  url: string;
  start: number;
  end: number;
}

/** The http(s) links of a text, without the punctuation that ends a sentence after them. */
export function findLinks(text: string): TextLink[] {
  const links: TextLink[] = [];
  for (const match of text.matchAll(LINK)) {
    const url = match[0].replace(LINK_TRAILER, "");
    if (/^https?:\/\/./.test(url)) {
      links.push({ url, start: match.index, end: match.index + url.length });
    }
  }
  return links;
}
