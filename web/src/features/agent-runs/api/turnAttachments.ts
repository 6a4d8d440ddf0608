import { loadTaskAttachments, signedAttachmentUrl, type AttachmentScope } from "@/features/tasks";
import { prepareTurnAttachments, type TurnAttachments } from "../model/turnAttachments";

async function downloadBytes(url: string): Promise<Uint8Array | null> {
  const response = await fetch(url);
  if (!response.ok) return null;
  return new Uint8Array(await response.arrayBuffer());
}

/** The task's attachments for an agent turn, with the images it may look at. */
export async function loadTurnAttachments(scope: AttachmentScope): Promise<TurnAttachments> {
  return prepareTurnAttachments(await loadTaskAttachments(scope), {
    signedUrl: signedAttachmentUrl,
    download: downloadBytes,
  });
}
