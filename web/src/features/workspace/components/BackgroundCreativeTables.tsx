import { Palette } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { SimpleTooltip } from "@/ui/kit/Tooltip";
import { useBackgroundCreativeTables } from "../model/useBackgroundCreativeTables";

/** One button per creative table still working in the background. */
export function BackgroundCreativeTables() {
  const t = useTranslate();
  const { tables, openTable } = useBackgroundCreativeTables();
  const label = t("creativeTable.backgroundActivity");
  return tables.map((table) => (
    <SimpleTooltip
      key={table.sessionId}
      content={
        <div className="flex flex-col text-xs">
          <span className="font-medium">
            {table.projectName} · {table.title}
          </span>
          <span>{label}</span>
          {table.agentNames.length ? <span>{table.agentNames.join(", ")}</span> : null}
        </div>
      }
    >
      <button
        type="button"
        aria-label={`${label}: ${table.title}`}
        className="relative inline-flex size-10 items-center justify-center rounded-lg hover:bg-accent"
        onClick={() => openTable(table.sessionId)}
      >
        <Palette aria-hidden className="size-4" />
        <span aria-hidden className="absolute right-1 top-1 size-2 animate-pulse rounded-full bg-amber-500" />
      </button>
    </SimpleTooltip>
  ));
}
