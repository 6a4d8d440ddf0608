// A person's own documents of the front office (widgets, grid cells), kept
// in the local store per user, account and scope. Every view of the same key
// follows a write, from this window or another.
import { useCallback, useEffect, useState } from "react";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { persistentStore, updateStoredJson } from "@/platform/store/persistentStore";

export const PERSONAL_DOCUMENT_EVENT = "office-personal-document-changed";
export type PersonalKind = "widgets" | "grid";

export const personalDocumentKey = (kind: PersonalKind, userId: string, accountId: string, scope: string) =>
  `office-personal-${kind}:${userId}:${accountId}:${scope}`;

/** A failed write keeps the stored document: a validation that refuses the next value fails the write. */
export class PersonalDocumentRefused extends Error {}

export type PersonalDocument<T> = {
  raw: string | null;
  /** Writes updater(current); resolves true once stored, false when refused or the write failed. */
  change: (updater: (current: T) => T, onSaved?: () => void) => Promise<boolean>;
  enabled: boolean;
};

export function usePersonalDocument<T>(
  key: string | null,
  parse: (raw: string | null) => T,
  validate: (value: T) => string | null = () => null,
): PersonalDocument<T> {
  const read = useCallback(() => (key ? persistentStore.getItem(key) : null), [key]);
  const [raw, setRaw] = useState<string | null>(read);
  useEffect(() => {
    setRaw(read());
    if (!key) return;
    const refresh = () => setRaw(read());
    const onPersonal = (event: Event) => (event as CustomEvent<string>).detail === key && refresh();
    window.addEventListener(PERSONAL_DOCUMENT_EVENT, onPersonal);
    window.addEventListener("storage", refresh);
    return () => {
      window.removeEventListener(PERSONAL_DOCUMENT_EVENT, onPersonal);
      window.removeEventListener("storage", refresh);
    };
  }, [key, read]);

  const change = useCallback(
    async (updater: (current: T) => T, onSaved?: () => void) => {
      if (!key) return false;
      try {
        await updateStoredJson<T>(
          key,
          (stored) => parse(stored),
          (current) => {
            const next = updater(current);
            const problem = validate(next);
            if (problem) throw new PersonalDocumentRefused(problem);
            return next;
          },
        );
        window.dispatchEvent(new CustomEvent(PERSONAL_DOCUMENT_EVENT, { detail: key }));
        onSaved?.();
        return true;
      } catch {
        toast.error(translate("profile.officeSaveFailed"));
        return false;
      }
    },
    [key, parse, validate],
  );
  return { raw, change, enabled: !!key };
}
