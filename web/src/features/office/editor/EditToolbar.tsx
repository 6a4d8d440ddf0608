// The edit toolbar above the plan: the furniture catalogue, and for the
// selected item its capacity, automatic call, duplicate, rotate and remove.
// While editing, Escape ends it and the keys r, d and Delete act on the selection.
import { useEffect, useState, useSyncExternalStore } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import type { OfficeLayout } from "../floor/useOfficeLayout";
import {
  FURNITURE_CATEGORIES,
  catalogueGroups,
  type CatalogueEntry,
  type FurnitureCategory,
} from "../model/furnitureCatalogue";
import { FURNITURE_SEAT_SLOTS, isFurnitureType, type OfficeItem } from "../model/officeItems";
import { cataloguePreviews } from "../scene/cataloguePreviews";

const BUTTON = "rounded px-2 py-1 text-xs hover:bg-slate-100 disabled:opacity-40";

export type EditToolbarProps = {
  layout: OfficeLayout;
  selected: OfficeItem | null;
  onAdd: (entry: CatalogueEntry) => void;
  onSelect: (itemId: string | null) => void;
  onEnd: () => void;
};

function isTyping(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  return !!element?.closest?.("input, textarea, select, [contenteditable='true']");
}

/** The editing keys: Escape ends editing; with a selection Backspace/Delete removes, r rotates, d duplicates. */
export function useEditingKeys({ layout, selected, onSelect, onEnd }: Omit<EditToolbarProps, "onAdd">) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (isTyping(event.target) || event.defaultPrevented) return;
      if (event.key === "Escape") return onEnd();
      if (!selected || !layout.canEditItem(selected)) return;
      if (event.key === "Backspace" || event.key === "Delete") {
        event.preventDefault();
        void layout.removeItem(selected.id);
        onSelect(null);
      } else if (event.key === "r" || event.key === "R") void layout.rotateItem(selected.id);
      else if ((event.key === "d" || event.key === "D") && !event.altKey) {
        event.preventDefault();
        const copy = layout.duplicateItem(selected.id);
        if (copy) onSelect(copy.id);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [layout, selected, onSelect, onEnd]);
}

export function EditToolbar({ layout, selected, onAdd, onSelect, onEnd }: EditToolbarProps) {
  const t = useTranslate();
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState<FurnitureCategory | "all">("all");
  useEditingKeys({ layout, selected, onSelect, onEnd });
  const label = (entry: CatalogueEntry) => t(entry.label);
  const groups = catalogueGroups(category, search, label);
  useSyncExternalStore(cataloguePreviews.subscribe, cataloguePreviews.version);
  const shownEntries = open ? groups.flatMap((group) => group.entries) : [];
  const shownKey = shownEntries.map((entry) => entry.id).join(",");
  useEffect(() => {
    if (shownEntries.length > 0) cataloguePreviews.request(shownEntries);
    // The key names the entries shown.
  }, [shownKey]);
  const editable = !!selected && layout.canEditItem(selected);
  const capacityRange =
    selected?.type === "presentation"
      ? [4, 12]
      : selected?.type === "lounge" || selected?.type === "cafe"
        ? [1, 6]
        : null;
  const seatsOf = (entry: CatalogueEntry) =>
    isFurnitureType(entry.type) ? (FURNITURE_SEAT_SLOTS[entry.type]?.length ?? 0) : 0;
  return (
    <div
      className="flex flex-wrap items-center gap-1 rounded-lg bg-white/95 p-1 shadow"
      role="toolbar"
      aria-label={t("users.officeEditTools")}
    >
      <div className="relative">
        <button type="button" className={BUTTON} aria-expanded={open} onClick={() => setOpen(!open)}>
          {t("users.officeFurnitureCatalog")}
        </button>
        {open ? (
          <section
            aria-label={t("users.officeFurnitureCatalog")}
            className="absolute left-0 top-9 z-20 max-h-[60vh] w-80 overflow-y-auto rounded-lg bg-white p-3 text-left shadow-lg"
          >
            <p className="mb-2 text-xs text-slate-600">{t("users.officeFurnitureCatalogHint")}</p>
            <input
              type="search"
              className="mb-2 w-full rounded border px-2 py-1 text-sm"
              placeholder={t("users.officeFurnitureSearch")}
              aria-label={t("users.officeFurnitureSearch")}
              value={search}
              onChange={(event) => setSearch(event.target.value)}
            />
            <select
              className="mb-2 w-full rounded border px-2 py-1 text-sm"
              aria-label={t("users.officeFurnitureCategories")}
              value={category}
              onChange={(event) => setCategory(event.target.value as FurnitureCategory | "all")}
            >
              <option value="all">{t("users.officeFurnitureAll")}</option>
              {FURNITURE_CATEGORIES.map((name) => (
                <option key={name} value={name}>
                  {t(`users.officeFurnitureCategory_${name}`)}
                </option>
              ))}
            </select>
            {groups.length === 0 ? <p className="text-sm">{t("users.officeFurnitureEmpty")}</p> : null}
            {groups.map((group) => (
              <div key={group.category} className="mb-2">
                <h4 className="text-xs font-semibold">
                  {t(`users.officeFurnitureCategory_${group.category}`)} {group.entries.length}
                </h4>
                {group.entries.map((entry) => (
                  <button
                    key={entry.id}
                    type="button"
                    className="flex w-full items-center gap-2 rounded px-2 py-1 text-left text-sm hover:bg-slate-100"
                    onClick={() => {
                      onAdd(entry);
                      setOpen(false);
                    }}
                  >
                    <CataloguePreview entry={entry} />
                    {entry.swatch ? (
                      <span className="size-3 rounded-full" style={{ background: entry.swatch }} />
                    ) : null}
                    <span className="flex-1">{label(entry)}</span>
                    {seatsOf(entry) > 0 ? (
                      <span className="text-xs text-slate-500">
                        {seatsOf(entry) === 1
                          ? t("users.officeSeatOne")
                          : t("users.officeSeatMany", { count: seatsOf(entry) })}
                      </span>
                    ) : null}
                  </button>
                ))}
              </div>
            ))}
          </section>
        ) : null}
      </div>
      {capacityRange && selected ? (
        <label className="flex items-center gap-1 text-xs">
          {t(selected.type === "presentation" ? "users.presentationSpectatorSeats" : "users.officeZoneCapacity")}
          <select
            className="rounded border px-1"
            disabled={!editable}
            value={selected.capacity ?? (selected.type === "presentation" ? 6 : 5)}
            onChange={(event) => void layout.setZoneCapacity(selected.id, Number(event.target.value))}
          >
            {Array.from({ length: capacityRange[1] - capacityRange[0] + 1 }, (_, i) => capacityRange[0] + i).map(
              (n) => (
                <option key={n} value={n}>
                  {t("users.officeSeatsCount", { count: n })}
                </option>
              ),
            )}
          </select>
        </label>
      ) : null}
      {selected && (selected.seats?.length || ["desk", "meeting", "presentation", "arcade"].includes(selected.type)) ? (
        <button
          type="button"
          className={BUTTON}
          disabled={!editable}
          aria-pressed={selected.autoCall !== false}
          onClick={() => void layout.setAutoCall(selected.id, selected.autoCall === false)}
        >
          {t(selected.autoCall === false ? "users.officeAutoCallOff" : "users.officeAutoCall")}
        </button>
      ) : null}
      <button
        type="button"
        className={BUTTON}
        disabled={!editable}
        onClick={() => {
          const copy = selected && layout.duplicateItem(selected.id);
          if (copy) onSelect(copy.id);
        }}
      >
        {t("users.officeDuplicate")}
      </button>
      <button
        type="button"
        className={BUTTON}
        disabled={!editable}
        onClick={() => selected && void layout.rotateItem(selected.id)}
      >
        {t("users.officeRotate")}
      </button>
      <button
        type="button"
        className={BUTTON}
        disabled={!editable}
        onClick={() => {
          if (!selected) return;
          void layout.removeItem(selected.id);
          onSelect(null);
        }}
      >
        {t("users.officeRemove")}
      </button>
      <button type="button" className={BUTTON} onClick={onEnd}>
        {t("office.endEditing")}
      </button>
    </div>
  );
}

/** The entry's drawn picture, or an empty frame of the same size while it is still being drawn. */
function CataloguePreview({ entry }: { entry: CatalogueEntry }) {
  const picture = cataloguePreviews.picture(entry.id);
  return picture ? (
    <img src={picture} alt="" className="h-11 w-16 shrink-0 object-contain" data-testid="office-catalogue-preview" />
  ) : (
    <span className="h-11 w-16 shrink-0 rounded bg-slate-50" aria-hidden />
  );
}
