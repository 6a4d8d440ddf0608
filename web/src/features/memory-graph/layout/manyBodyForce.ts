import type { Force, SimulationNodeDatum } from "d3-force";

// d3-force's many-body force (Barnes–Hut over a quadtree) with the tree kept
// in typed arrays that live from tick to tick. It builds the same tree as
// d3-quadtree, sums every cell and visits the cells in the same order, and
// draws from the simulation's random source at the same moments, so the
// velocities it adds are bit for bit those of `forceManyBody` with a
// constant strength; it only spares the tree of objects d3 makes each tick.

const NONE = -1;
/** Per cell in `links`: the head point (a leaf) or NONE (an inner cell), then the four children. */
const LINKS = 5;
/** Per cell in `sums`: centre x, centre y, summed strength, and the squared distance beyond which it acts as one. */
const SUMS = 4;

export type ManyBodyForce<N extends SimulationNodeDatum> = Force<N, never> & {
  strength(value: number): ManyBodyForce<N>;
  theta(value: number): ManyBodyForce<N>;
  distanceMax(value: number): ManyBodyForce<N>;
};

export function manyBodyForce<N extends SimulationNodeDatum>(): ManyBodyForce<N> {
  let nodes: N[] = [];
  let random: () => number = Math.random;
  let strength = -30;
  let theta2 = 0.81;
  let distanceMax2 = Infinity;
  const distanceMin2 = 1;
  // Per point: position, and the next point on the same spot.
  let xs = new Float64Array(0);
  let ys = new Float64Array(0);
  let nextPoint = new Int32Array(0);
  // Per cell, and the cell count of this tick's tree.
  let links = new Int32Array(0);
  let sums = new Float64Array(0);
  let cellCount = 0;
  // The same cells renumbered in visiting order, and each cell's new number.
  let sortedLinks = new Int32Array(0);
  let sortedSums = new Float64Array(0);
  let rankOf = new Int32Array(0);
  let root = NONE;
  let [rootX0, rootY0, rootX1, rootY1] = [0, 0, 0, 0];
  // Scratch of the walks: cells in visiting order, cells still to visit, their x extents.
  let order = new Int32Array(0);
  let pending = new Int32Array(0);
  let pendingX0 = new Float64Array(0);
  let pendingX1 = new Float64Array(0);

  const jiggle = () => (random() - 0.5) * 1e-6;

  /** d3's way with a distance of zero on an axis (a tiny random one) and one under the minimum. */
  function apart(x: number, y: number, l: number): [number, number, number] {
    if (x === 0) {
      x = jiggle();
      l += x * x;
    }
    if (y === 0) {
      y = jiggle();
      l += y * y;
    }
    if (l < distanceMin2) l = Math.sqrt(distanceMin2 * l);
    return [x, y, l];
  }

  function newCell(head: number): number {
    if (cellCount === links.length / LINKS) {
      const capacity = Math.max(64, 2 * cellCount);
      const grownLinks = new Int32Array(LINKS * capacity);
      grownLinks.set(links);
      links = grownLinks;
      sums = new Float64Array(SUMS * capacity);
    }
    const at = LINKS * cellCount;
    links[at] = head;
    links.fill(NONE, at + 1, at + LINKS);
    return cellCount++;
  }

  /** d3-quadtree's `cover` of the points' extent, from an empty tree. */
  function cover(x0: number, y0: number, x1: number, y1: number) {
    rootX0 = Math.floor(x0);
    rootX1 = rootX0 + 1;
    rootY0 = Math.floor(y0);
    rootY1 = rootY0 + 1;
    let z = rootX1 - rootX0 || 1;
    while (rootX0 > x1 || x1 >= rootX1 || rootY0 > y1 || y1 >= rootY1) {
      const quadrant = (Number(y1 < rootY0) << 1) | Number(x1 < rootX0);
      z *= 2;
      if (quadrant === 0) [rootX1, rootY1] = [rootX0 + z, rootY0 + z];
      else if (quadrant === 1) [rootX0, rootY1] = [rootX1 - z, rootY0 + z];
      else if (quadrant === 2) [rootX1, rootY0] = [rootX0 + z, rootY1 - z];
      else [rootX0, rootY0] = [rootX1 - z, rootY1 - z];
    }
  }

  /** The box an insertion narrows: x0, y0, x1, y1, and the last halving's middle x, y. */
  const box = new Float64Array(6);

  /** Narrows the box to the quadrant of (x, y), d3-quadtree's way, and gives that quadrant. */
  function halve(x: number, y: number): number {
    const xm = (box[0] + box[2]) / 2;
    const ym = (box[1] + box[3]) / 2;
    const right = x >= xm;
    const bottom = y >= ym;
    box[right ? 0 : 2] = xm;
    box[bottom ? 1 : 3] = ym;
    box[4] = xm;
    box[5] = ym;
    return (Number(bottom) << 1) | Number(right);
  }

  /** d3-quadtree's `add` of one point. */
  function add(point: number) {
    const x = xs[point];
    const y = ys[point];
    nextPoint[point] = NONE;
    if (Number.isNaN(x) || Number.isNaN(y)) return;
    if (root === NONE) {
      root = newCell(point);
      return;
    }
    box.set([rootX0, rootY0, rootX1, rootY1]);
    let parent = NONE;
    let quadrant = 0;
    let node = root;
    while (links[LINKS * node] === NONE) {
      parent = node;
      quadrant = halve(x, y);
      node = links[LINKS * parent + 1 + quadrant];
      if (node === NONE) {
        const leaf = newCell(point);
        links[LINKS * parent + 1 + quadrant] = leaf;
        return;
      }
    }
    const held = links[LINKS * node];
    const xp = xs[held];
    const yp = ys[held];
    if (x === xp && y === yp) {
      nextPoint[point] = held;
      links[LINKS * node] = point;
      return;
    }
    let other: number;
    do {
      const inner = newCell(NONE);
      if (parent === NONE) root = inner;
      else links[LINKS * parent + 1 + quadrant] = inner;
      parent = inner;
      quadrant = halve(x, y);
      other = (Number(yp >= box[5]) << 1) | Number(xp >= box[4]);
    } while (quadrant === other);
    const leaf = newCell(point);
    links[LINKS * parent + 1 + other] = node;
    links[LINKS * parent + 1 + quadrant] = leaf;
  }

  function buildTree() {
    const n = nodes.length;
    cellCount = 0;
    root = NONE;
    let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
    for (let i = 0; i < n; i++) {
      const x = +nodes[i].x!;
      const y = +nodes[i].y!;
      xs[i] = x;
      ys[i] = y;
      if (Number.isNaN(x) || Number.isNaN(y)) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
    if (x0 > x1 || y0 > y1) return;
    cover(x0, y0, x1, y1);
    for (let i = 0; i < n; i++) add(i);
  }

  /**
   * Renumbers the cells in the order the walks visit them (so that a walk
   * reads memory forwards), then gives each its width test, and its summed
   * strength and centre of strength from its children's.
   */
  function accumulate() {
    if (sortedLinks.length < links.length) {
      sortedLinks = new Int32Array(links.length);
      sortedSums = new Float64Array(sums.length);
      rankOf = new Int32Array(links.length / LINKS);
    }
    let size = 0;
    let top = 0;
    pending[top] = root;
    pendingX0[top] = rootX0;
    pendingX1[top++] = rootX1;
    while (top > 0) {
      top -= 1;
      const cell = pending[top];
      const x0 = pendingX0[top];
      const x1 = pendingX1[top];
      const w = x1 - x0;
      sortedSums[SUMS * size + 3] = (w * w) / theta2;
      rankOf[cell] = size;
      order[size++] = cell;
      if (links[LINKS * cell] !== NONE) continue;
      const xm = (x0 + x1) / 2;
      for (let q = 3; q >= 0; q--) {
        const child = links[LINKS * cell + 1 + q];
        if (child === NONE) continue;
        pending[top] = child;
        pendingX0[top] = q & 1 ? xm : x0;
        pendingX1[top++] = q & 1 ? x1 : xm;
      }
    }
    for (let rank = 0; rank < size; rank++) {
      const from = LINKS * order[rank];
      sortedLinks[LINKS * rank] = links[from];
      for (let q = 1; q <= 4; q++)
        sortedLinks[LINKS * rank + q] = links[from + q] === NONE ? NONE : rankOf[links[from + q]];
    }
    [links, sortedLinks] = [sortedLinks, links];
    [sums, sortedSums] = [sortedSums, sums];
    root = 0;
    for (let cell = size - 1; cell >= 0; cell--) {
      const at = SUMS * cell;
      let sum = 0;
      let point = links[LINKS * cell];
      if (point === NONE) {
        let weight = 0;
        let x = 0;
        let y = 0;
        for (let q = 1; q <= 4; q++) {
          const child = links[LINKS * cell + q];
          if (child === NONE) continue;
          const value = sums[SUMS * child + 2];
          const c = Math.abs(value);
          if (!c) continue;
          sum += value;
          weight += c;
          x += c * sums[SUMS * child];
          y += c * sums[SUMS * child + 1];
        }
        sums[at] = x / weight;
        sums[at + 1] = y / weight;
      } else {
        sums[at] = xs[point];
        sums[at + 1] = ys[point];
        do sum += strength;
        while ((point = nextPoint[point]) !== NONE);
      }
      sums[at + 2] = sum;
    }
  }

  /** The pull of every cell on every node, visiting cells as d3-quadtree's `visit` does. */
  function applyToAll(alpha: number) {
    const [cellLinks, cellSums, stack, next] = [links, sums, pending, nextPoint];
    const [maxDistance2, pointStrength] = [distanceMax2, strength];
    for (let i = 0; i < nodes.length; i++) {
      const node = nodes[i];
      const nodeX = xs[i];
      const nodeY = ys[i];
      let vx = node.vx!;
      let vy = node.vy!;
      let top = 0;
      stack[top++] = root;
      while (top > 0) {
        const cell = stack[--top];
        const at = SUMS * cell;
        const value = cellSums[at + 2];
        if (!value) continue;
        let x = cellSums[at] - nodeX;
        let y = cellSums[at + 1] - nodeY;
        let l = x * x + y * y;
        if (cellSums[at + 3] < l) {
          if (l < maxDistance2) {
            if (x === 0 || y === 0 || l < distanceMin2) [x, y, l] = apart(x, y, l);
            vx += (x * value * alpha) / l;
            vy += (y * value * alpha) / l;
          }
          continue;
        }
        const head = cellLinks[LINKS * cell];
        if (head === NONE) {
          for (let q = LINKS * cell + 4; q > LINKS * cell; q--) if (cellLinks[q] !== NONE) stack[top++] = cellLinks[q];
          continue;
        }
        if (l >= maxDistance2) continue;
        if ((head !== i || next[head] !== NONE) && (x === 0 || y === 0 || l < distanceMin2)) [x, y, l] = apart(x, y, l);
        let point = head;
        do
          if (point !== i) {
            const pull = (pointStrength * alpha) / l;
            vx += x * pull;
            vy += y * pull;
          }
        while ((point = next[point]) !== NONE);
      }
      node.vx = vx;
      node.vy = vy;
    }
  }

  const force = ((alpha: number) => {
    buildTree();
    if (root === NONE) return;
    // A walk holds at most three waiting siblings per level besides the cell it is in.
    const room = 3 * cellCount + 4;
    if (order.length < room) {
      order = new Int32Array(room);
      pending = new Int32Array(room);
      pendingX0 = new Float64Array(room);
      pendingX1 = new Float64Array(room);
    }
    accumulate();
    applyToAll(alpha);
  }) as ManyBodyForce<N>;

  force.initialize = (initial: N[], source: () => number) => {
    nodes = initial;
    random = source;
    if (xs.length < nodes.length) {
      xs = new Float64Array(nodes.length);
      ys = new Float64Array(nodes.length);
      nextPoint = new Int32Array(nodes.length);
    }
  };
  force.strength = (value: number) => ((strength = value), force);
  force.theta = (value: number) => ((theta2 = value * value), force);
  force.distanceMax = (value: number) => ((distanceMax2 = value * value), force);
  return force;
}
