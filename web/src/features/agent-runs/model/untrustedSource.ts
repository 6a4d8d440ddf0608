// Text written by someone other than the user (a teammate, a remote
// requester) goes to the agent inside an <untrusted> element; a tag inside
// the text itself is neutralised, so the text cannot close the element early.
const UNTRUSTED_TAG = /<(\s*\/?\s*untrusted)/gi;

export function wrapUntrustedSource(source: string, text: string): string {
  const neutralised = text.replace(UNTRUSTED_TAG, "&lt;$1").trim();
  return `<untrusted source="${source}">\n${neutralised}\n</untrusted>`;
}
