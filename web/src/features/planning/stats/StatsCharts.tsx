// The statistics page's charts: the ring of tasks by status and the stacked share bars.
import { Bar, BarChart, Cell, Pie, PieChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";

export interface ChartSegment {
  key: string;
  label: string;
  value: number;
  color: string;
}

/** Segments clockwise from the top, each proportional to its value, with the total in the middle. */
export function StatusRing({ segments, total }: { segments: readonly ChartSegment[]; total: number }) {
  const shown = segments.filter((segment) => segment.value > 0);
  return (
    <div className="relative size-40" data-testid="status-ring">
      <ResponsiveContainer width="100%" height="100%">
        <PieChart>
          <Pie
            data={shown.length ? [...shown] : [{ key: "none", label: "", value: 1, color: "#e2e8f0" }]}
            dataKey="value"
            nameKey="label"
            innerRadius="60%"
            outerRadius="100%"
            startAngle={90}
            endAngle={-270}
            isAnimationActive={false}
            stroke="none"
          >
            {(shown.length ? shown : [{ key: "none", color: "#e2e8f0" }]).map((segment) => (
              <Cell key={segment.key} fill={segment.color} />
            ))}
          </Pie>
          {shown.length ? <Tooltip /> : null}
        </PieChart>
      </ResponsiveContainer>
      <div className="pointer-events-none absolute inset-0 grid place-items-center text-2xl font-semibold tabular-nums">
        {total}
      </div>
    </div>
  );
}

/** One horizontal bar split into the segments' shares. */
export function ShareBar({ segments, label }: { segments: readonly ChartSegment[]; label: string }) {
  const row = Object.fromEntries(segments.map((segment) => [segment.key, segment.value]));
  return (
    <div className="h-6 w-full" role="img" aria-label={label} data-testid="share-bar">
      <ResponsiveContainer width="100%" height="100%">
        <BarChart data={[row]} layout="vertical" margin={{ top: 0, right: 0, bottom: 0, left: 0 }} barCategoryGap={0}>
          <XAxis type="number" hide domain={[0, "dataMax"]} />
          <YAxis type="category" hide />
          <Tooltip cursor={false} />
          {segments.map((segment, index) => (
            <Bar
              key={segment.key}
              dataKey={segment.key}
              name={segment.label}
              stackId="share"
              fill={segment.color}
              isAnimationActive={false}
              radius={index === 0 ? [6, 0, 0, 6] : index === segments.length - 1 ? [0, 6, 6, 0] : [0, 0, 0, 0]}
            />
          ))}
        </BarChart>
      </ResponsiveContainer>
    </div>
  );
}
