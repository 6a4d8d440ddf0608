// A chat message as markup: paragraphs, bold, italics, code, lists and line
// breaks only; raw HTML dropped; links kept only to the application's projects.
import MarkdownIt from "markdown-it";

const UUID = "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}";
const PROJECT_LINK = new RegExp(`^/projects/${UUID}(\\?task=${UUID})?$`, "i");

const renderer = new MarkdownIt("zero", { html: true, breaks: true });
renderer.enable(["paragraph", "emphasis", "backticks", "code", "fence", "list", "link", "newline", "escape"]);
renderer.validateLink = (url) => PROJECT_LINK.test(url);
const dropped = () => "";
renderer.renderer.rules.html_block = dropped;
renderer.renderer.rules.html_inline = dropped;

export function isProjectLink(url: string): boolean {
  return PROJECT_LINK.test(url);
}

export function chatMarkdownHtml(text: string): string {
  return renderer.render(text);
}
