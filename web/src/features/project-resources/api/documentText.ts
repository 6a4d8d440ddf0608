// The backend's conversion of a project document (PDF or Word) into the
// text an analysis source holds and the pictures it cites.
import { invokeWithSession } from "@/platform/backend";
import type { ConvertedDocument, ExtractedImage } from "../model/analysisSources";

const isExtractedImage = (value: unknown): value is ExtractedImage => {
  const image = value as Partial<ExtractedImage> | null;
  return typeof image?.data === "string" && typeof image.ref === "string" && typeof image.mimeType === "string";
};

function base64Of(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result).replace(/^data:[^,]*,/, ""));
    reader.onerror = () => reject(reader.error ?? new Error("read failed"));
    reader.readAsDataURL(blob);
  });
}

/** Sends the document to "analyze-project-document"; a refusal throws with the function's code. */
export async function convertProjectDocument(
  blob: Blob,
  filename: string,
  mimeType: string,
): Promise<ConvertedDocument> {
  const reply = await invokeWithSession<Partial<ConvertedDocument>>("analyze-project-document", {
    content_base64: await base64Of(blob),
    filename,
    mime_type: mimeType,
  });
  const images = Array.isArray(reply?.images) ? reply.images.filter(isExtractedImage) : [];
  return { text: typeof reply?.text === "string" ? reply.text : "", images };
}
