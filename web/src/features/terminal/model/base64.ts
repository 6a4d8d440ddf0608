// Terminal output crosses from the native side as base64 text.
type WithFromBase64 = { fromBase64?: (text: string) => Uint8Array };
const fromBase64 = (Uint8Array as unknown as WithFromBase64).fromBase64?.bind(Uint8Array);

/** The bytes of standard base64 text; the page's own decoder where it has one. */
export function decodeBase64(text: string): Uint8Array {
  if (fromBase64) return fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let at = 0; at < binary.length; at += 1) bytes[at] = binary.charCodeAt(at);
  return bytes;
}
