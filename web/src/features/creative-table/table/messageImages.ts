import { useRef, useState } from "react";
import { toast } from "@/features/toasts";
import { addedPhotos } from "../model/photos";
import type { CreativeTableStore } from "../model/useCreativeTableSession";

type PendingImage = { key: string; file: File };

/**
 * The photos of a message being written. Each is uploaded as a material of the
 * table when the message is sent and keeps that material, so a retried send
 * does not upload it again.
 */
export function useMessageImages(store: CreativeTableStore) {
  const [items, setItems] = useState<PendingImage[]>([]);
  const [uploading, setUploading] = useState(false);
  const current = useRef(items);
  current.current = items;
  const uploaded = useRef(new Map<string, string>());

  const add = (files: File[]) => {
    const { accepted, refusal } = addedPhotos(current.current.length, files);
    if (refusal) return void toast.error(refusal);
    setItems((list) => [...list, ...accepted.map((file) => ({ key: crypto.randomUUID(), file }))]);
  };
  const uploadAll = async (): Promise<string[]> => {
    setUploading(true);
    try {
      const ids: string[] = [];
      for (const item of current.current) {
        let materialId = uploaded.current.get(item.key);
        if (!materialId) {
          materialId = (await store.upload(item.file)).id;
          uploaded.current.set(item.key, materialId);
        }
        ids.push(materialId);
      }
      return ids;
    } finally {
      setUploading(false);
    }
  };
  return {
    items,
    uploading,
    add,
    uploadAll,
    remove: (key: string) => setItems((list) => list.filter((item) => item.key !== key)),
    /** Drops the photos that were sent, keeping any added meanwhile. */
    clearIfUnchanged: (sent: readonly PendingImage[]) =>
      setItems((list) => list.filter((item) => !sent.some((done) => done.key === item.key))),
  };
}
