// Markdown written by people and agents, turned into markup that is safe to
// put into the page. Only the markup Markdown itself makes comes out: HTML
// written into the text is dropped whole (no script, event handler or frame
// survives), and links and images to script or file addresses are refused
// by the parser's link check.
import MarkdownIt from "markdown-it";

const renderer = new MarkdownIt({ html: true, linkify: true, breaks: true });

const dropped = () => "";
renderer.renderer.rules.html_block = dropped;
renderer.renderer.rules.html_inline = dropped;

// Links leave the page only in a new browsing context that cannot reach back into it.
renderer.renderer.rules.link_open = (tokens, index, options, _env, self) => {
  tokens[index].attrSet("rel", "noopener noreferrer");
  tokens[index].attrSet("target", "_blank");
  return self.renderToken(tokens, index, options);
};

/** The safe markup of a Markdown text (CommonMark with tables and strike-through, single line breaks kept). */
export function markdownToSafeHtml(text: string): string {
  return renderer.render(text);
}
