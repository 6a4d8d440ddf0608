import { translate } from "@/platform/i18n/translator";
import { PROTOTYPE_CSP, PROTOTYPE_MAX_BYTES, utf8Size } from "./limits";

const FORBIDDEN = "iframe, frame, frameset, object, embed, base, script[src], script[type='module' i], link[href]";
const EMBEDDED_IMAGE = /^data:image\/(?:png|jpeg|webp|gif);base64,[A-Za-z0-9+/=\s]*$/i;
const DOCTYPE = /^\s*<!doctype html>/i;

export class InvalidPrototypeError extends Error {
  constructor() {
    super(translate("creativeTable.prototype.invalidDocument"));
    this.name = "InvalidPrototypeError";
  }
}

function hasOnlyEmbeddedImages(doc: Document): boolean {
  return [...doc.querySelectorAll("img")].every(
    (image) => !image.hasAttribute("srcset") && EMBEDDED_IMAGE.test(image.getAttribute("src") ?? ""),
  );
}

/** The document parsed and refused unless it is one self-contained page. */
export function parsePrototype(html: string): Document {
  if (utf8Size(html) > PROTOTYPE_MAX_BYTES || !DOCTYPE.test(html)) throw new InvalidPrototypeError();
  const doc = new DOMParser().parseFromString(html, "text/html");
  if (!doc.body || doc.body.children.length === 0) throw new InvalidPrototypeError();
  if (doc.querySelector(FORBIDDEN) || !hasOnlyEmbeddedImages(doc)) throw new InvalidPrototypeError();
  return doc;
}

/** Puts the fixed policy first in the head, replacing any the document set itself. */
export function withPolicy(doc: Document): HTMLMetaElement {
  for (const meta of doc.querySelectorAll("meta[http-equiv]")) meta.remove();
  const policy = doc.createElement("meta");
  policy.setAttribute("http-equiv", "Content-Security-Policy");
  policy.setAttribute("content", PROTOTYPE_CSP);
  doc.head.prepend(policy);
  return policy;
}

export function serializePrototype(doc: Document): string {
  return `<!doctype html>\n${doc.documentElement.outerHTML}`;
}

/** The prototype made safe to store and show, or the invalid-document error. */
export function sanitizePrototypeHtml(html: string): string {
  const doc = parsePrototype(html);
  withPolicy(doc);
  return serializePrototype(doc);
}
