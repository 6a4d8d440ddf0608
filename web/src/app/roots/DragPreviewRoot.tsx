import { mergeClassNames } from "@/ui/mergeClassNames";

/** The card that follows the pointer while a board card is dragged between windows. */
export default function DragPreviewRoot() {
  const query = new URLSearchParams(window.location.search);
  const title = query.get("title") ?? "";
  const dark = query.get("dark") === "1" || query.get("dark") === "true";
  return (
    <div
      data-theme={dark ? "dark" : "light"}
      className={mergeClassNames(
        "m-2 truncate rounded-xl border px-4 py-3 text-sm font-medium shadow-card",
        "border-border bg-card text-card-foreground",
      )}
    >
      {title}
    </div>
  );
}
