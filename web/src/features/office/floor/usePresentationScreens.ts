// The presentation zones' screens on the 3D floor: the stage of every zone,
// read and then followed, with the waiting image of each zone not yet started
// decoded once and kept while some zone shows it.
import { useEffect, useMemo, useRef, useState } from "react";
import type { PresentationStage } from "@/features/calls";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { presentationStages } from "../presentation/usePresentation";
import type { StageScreen } from "../scene/presentationScreen";

const failed = () => void toast.error(translate("users.presentationActionFailed"));

/** The image paths the screens need: those of zones that wait with an image. */
function wantedImages(stages: ReadonlyMap<string, PresentationStage>): Set<string> {
  return new Set([...stages.values()].flatMap((stage) => (!stage.started && stage.imagePath ? [stage.imagePath] : [])));
}

/** Each presentation zone's screen, by zone id. */
export function usePresentationScreens(
  accountId: string | null,
  zoneIds: readonly string[],
): ReadonlyMap<string, StageScreen> {
  const zoneKey = [...zoneIds].sort().join(",");
  const [stages, setStages] = useState<ReadonlyMap<string, PresentationStage>>(new Map());
  // The decoded images by path; a new map whenever one comes or goes.
  const [images, setImages] = useState<ReadonlyMap<string, ImageBitmap>>(new Map());
  const held = useRef(new Map<string, ImageBitmap>());
  const latest = useRef(0);

  useEffect(() => {
    setStages(new Map());
    const zones = zoneKey ? zoneKey.split(",") : [];
    if (!accountId || zones.length === 0) return;
    const load = async () => {
      const mine = ++latest.current;
      try {
        const loaded = await presentationStages.loadPresentationStages(accountId, zones);
        if (mine === latest.current) setStages(loaded);
      } catch {
        if (mine === latest.current) failed();
      }
    };
    void load();
    const remove = presentationStages.subscribePresentationStages(accountId, () => void load(), failed);
    return () => {
      latest.current += 1;
      remove();
    };
  }, [accountId, zoneKey]);

  const wanted = [...wantedImages(stages)].sort().join("\n");
  useEffect(() => {
    const paths = new Set(wanted ? wanted.split("\n") : []);
    let gone = false;
    const publish = () => setImages(new Map(held.current));
    // Images no zone shows any more are let go; the missing ones are downloaded once.
    const unused = [...held.current.keys()].filter((path) => !paths.has(path));
    for (const path of unused) {
      held.current.get(path)?.close();
      held.current.delete(path);
    }
    if (unused.length > 0) publish();
    for (const path of paths) {
      if (held.current.has(path)) continue;
      presentationStages
        .downloadPresentationImage(path)
        .then((file) => createImageBitmap(file))
        .then((image) => {
          if (gone || held.current.has(path)) return image.close();
          held.current.set(path, image);
          publish();
        })
        .catch(() => !gone && failed());
    }
    return () => {
      gone = true;
    };
  }, [wanted]);

  useEffect(() => {
    const images = held.current;
    return () => {
      images.forEach((image) => image.close());
      images.clear();
    };
  }, []);

  return useMemo(() => {
    const screens = new Map<string, StageScreen>();
    for (const [zoneId, stage] of stages) {
      const image = stage.imagePath && !stage.started ? (images.get(stage.imagePath) ?? null) : null;
      screens.set(zoneId, {
        started: stage.started,
        message: stage.message,
        image,
        imageKey: image ? stage.imagePath : null,
      });
    }
    return screens;
  }, [stages, images]);
}
