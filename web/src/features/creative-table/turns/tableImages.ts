// The table's images an agent looks at in its turn: each read through a
// short signed link and drawn with its annotations into one PNG.
import { backendClient } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import type { AgentRunImage } from "@/features/agent-runs";
import { TASK_ATTACHMENTS_BUCKET } from "../api/services";
import { voteTally, type Stroke, type TableVote } from "../model/sessionSnapshot";

const RECENT_IMAGES = 8;
const AT_ONCE = 4;
const LINK_SECONDS = 300;

export type ImageMaterial = { id: string; image_storage_path: string | null; annotations?: Stroke[] };

/**
 * The materials whose images go with the turn: those the message names, else
 * the last eight with an image; a summary looks only at those not voted down.
 */
export function turnImageMaterials<T extends ImageMaterial>(
  materials: readonly T[],
  namedIds: readonly string[],
  votes: readonly TableVote[],
  summary: boolean,
): T[] {
  const withImage = materials.filter(
    (material) => material.image_storage_path && (!summary || voteTally(votes, material.id, null).net >= 0),
  );
  const named = withImage.filter((material) => namedIds.includes(material.id));
  return named.length ? named : withImage.slice(-RECENT_IMAGES);
}

export type ImageReader = {
  link: (path: string) => Promise<string>;
  render: (url: string, strokes: readonly Stroke[]) => Promise<string>;
};

const PNG_DATA_URL = /^data:image\/png;base64,([A-Za-z0-9+/=]+)$/;

/** The images attached to the turn, read four at a time; one that cannot be read fails the turn. */
export async function attachTableImages(
  materials: readonly ImageMaterial[],
  reader: ImageReader = browserImageReader,
): Promise<AgentRunImage[]> {
  const images: AgentRunImage[] = [];
  for (let start = 0; start < materials.length; start += AT_ONCE) {
    const group = materials.slice(start, start + AT_ONCE);
    const drawn = await Promise.all(
      group.map(async (material) => {
        let url: string;
        try {
          url = await reader.render(await reader.link(material.image_storage_path ?? ""), material.annotations ?? []);
        } catch (failure) {
          throw new Error(translate("creativeTable.turn.imageUnreachable"), { cause: failure });
        }
        const data = PNG_DATA_URL.exec(url)?.[1];
        if (!data) throw new Error(translate("creativeTable.turn.invalidAnnotatedImage"));
        return {
          mimeType: "image/png",
          data,
          fileName: `${material.id}.png`,
          attachmentId: material.id,
          commentId: null,
        };
      }),
    );
    images.push(...drawn);
  }
  return images;
}

/** The image with its strokes drawn over it, as a PNG data URL. */
async function drawAnnotated(url: string, strokes: readonly Stroke[]): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(response.statusText);
  const bitmap = await createImageBitmap(await response.blob());
  const canvas = document.createElement("canvas");
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("2d");
  context.drawImage(bitmap, 0, 0);
  context.lineCap = "round";
  context.lineJoin = "round";
  for (const stroke of strokes) {
    context.strokeStyle = stroke.color;
    context.lineWidth = stroke.width * bitmap.width;
    context.beginPath();
    stroke.points.forEach((point, index) =>
      index
        ? context.lineTo(point.x * bitmap.width, point.y * bitmap.height)
        : context.moveTo(point.x * bitmap.width, point.y * bitmap.height),
    );
    if (stroke.points.length === 1)
      context.lineTo(stroke.points[0].x * bitmap.width + 0.01, stroke.points[0].y * bitmap.height);
    context.stroke();
  }
  bitmap.close();
  return canvas.toDataURL("image/png");
}

const browserImageReader: ImageReader = {
  link: async (path) => {
    const { data, error } = await backendClient.storage
      .from(TASK_ATTACHMENTS_BUCKET)
      .createSignedUrl(path, LINK_SECONDS);
    if (error || !data?.signedUrl) throw new Error(error?.message ?? "link");
    return data.signedUrl;
  },
  render: drawAnnotated,
};
