// The table's prototypes an agent works from in its turn: the latest version
// of each, with its embedded images moved into the turn's image list, so the
// prototype reaches the agent small and its images as attachments.
import type { AgentRunImage } from "@/features/agent-runs";
import { downloadPrototype, extractPrototypeAssets, loadPrototypeVersions } from "@/features/prototypes";
import { translate } from "@/platform/i18n/translator";
import { listedVersions } from "../model/prototypeVersions";

const RECENT_PROTOTYPES = 3;

export type PrototypeMaterial = { id: string; agent_id: string | null; prototype_version: number | null };
export type PrototypeRequest = {
  material_ids: readonly string[];
  reply_material_id?: string | null;
  material_scope?: string | null;
};
/** A prototype as the agent reads it: images as "prototype-asset:N" references. */
export type HandedPrototype = { materialId: string; version: number; html: string };
/** An image the agent is handed, named by the material it belongs to. */
export type TurnAsset = { materialId: string; url: string };

/**
 * The prototypes named by the message or its reply, else those of this agent;
 * all of them when the people chose the materials, else the last three.
 */
export function turnPrototypeMaterials<T extends PrototypeMaterial>(
  materials: readonly T[],
  request: PrototypeRequest,
  agentId: string,
): T[] {
  const prototypes = materials.filter((material) => material.prototype_version !== null);
  const named = new Set([...request.material_ids, ...(request.reply_material_id ? [request.reply_material_id] : [])]);
  const chosen = prototypes.filter((material) => named.has(material.id));
  const picked = chosen.length ? chosen : prototypes.filter((material) => material.agent_id === agentId);
  return request.material_scope === "selected" ? picked : picked.slice(-RECENT_PROTOTYPES);
}

export type PrototypeReader = {
  versions: (materialId: string) => Promise<unknown[]>;
  download: (path: string, signal: AbortSignal) => Promise<string>;
};

const storedPrototypes: PrototypeReader = { versions: loadPrototypeVersions, download: downloadPrototype };

/**
 * Each prototype's latest version, its embedded images replaced by indexes
 * into `assets` (identical images share one, new ones are appended).
 */
export async function handPrototypes(
  materials: readonly PrototypeMaterial[],
  assets: readonly TurnAsset[],
  signal: AbortSignal,
  reader: PrototypeReader = storedPrototypes,
): Promise<{ prototypes: HandedPrototype[]; assets: TurnAsset[] }> {
  const files = await Promise.all(
    materials.map(async (material) => {
      const [latest] = listedVersions(await reader.versions(material.id));
      if (!latest) throw new Error(translate("creativeTable.prototype.loadFailed"));
      return { material, latest, html: await reader.download(latest.storage_path, signal) };
    }),
  );
  const list = [...assets];
  const prototypes = files.map(({ material, latest, html }) => {
    const extracted = extractPrototypeAssets(
      html,
      list.map((asset) => asset.url),
    );
    for (const url of extracted.assets.slice(list.length)) list.push({ materialId: material.id, url });
    return { materialId: material.id, version: latest.version, html: extracted.html };
  });
  return { prototypes, assets: list };
}

const DATA_URL = /^data:(image\/[a-z0-9.+-]+);base64,(.*)$/i;
const EXTENSIONS: Record<string, string> = {
  "image/jpeg": "jpg",
  "image/png": "png",
  "image/webp": "webp",
  "image/gif": "gif",
};

/**
 * The images taken from the prototypes, as attachments after the table's own;
 * an image of another type (a stylesheet's SVG) keeps its index but is not attached.
 */
export function prototypeAssetImages(assets: readonly TurnAsset[], from: number): AgentRunImage[] {
  return assets.slice(from).flatMap((asset, offset) => {
    const [, type = "", data = ""] = DATA_URL.exec(asset.url) ?? [];
    const mimeType = type.toLowerCase();
    const extension = EXTENSIONS[mimeType];
    if (!extension) return [];
    const fileName = `${asset.materialId}-asset-${from + offset}.${extension}`;
    return [{ mimeType, data, fileName, attachmentId: asset.materialId, commentId: null }];
  });
}

/** The data URL of an image attached to the turn. */
export const imageUrl = (image: Pick<AgentRunImage, "mimeType" | "data">) =>
  `data:${image.mimeType};base64,${image.data}`;
