// d3-force's many-body force (Barnes–Hut over a quadtree), compiled to
// WebAssembly by web/scripts/build-many-body.sh into manyBodyWasm.ts.
//
// It builds the same tree as d3-quadtree, sums every cell and visits the
// cells in the same order with the same arithmetic (no fused or reordered
// operations: compiled with -ffp-contract=off, without fast math), and draws
// from the simulation's random source (imported) at the same moments, so the
// velocities it adds are bit for bit those of `forceManyBody` with a constant
// strength.
//
// Memory: the bodies' x, y, vx and vy (n doubles each, in that order) come
// first, then the per-body scratch, then the cells, which grow as needed.
// The page's views on memory are stale after a call that grew it.

#define NONE (-1)
#define PAGE 65536

extern unsigned char __heap_base;
__attribute__((import_module("env"), import_name("random_value"))) double random_value(void);

/** A cell of the tree as it is built: its head point (a leaf) or NONE (an inner cell), and four children. */
typedef struct {
    int head;
    int child[4];
} TreeCell;

/**
 * A cell renumbered in visiting order: centre of strength, summed strength,
 * and the squared distance beyond which it acts as one. Beside it in
 * `cell_links`: a leaf's head point, or for an inner cell (whose first child
 * is the next cell) ~ the first cell after its subtree.
 */
typedef struct {
    double x, y, value, far2;
} Cell;

static int body_count;
static double *xs, *ys, *vxs, *vys;
static int* next_point;         // per body: the next body on the same spot
static int* walk_order;         // bodies leaf by leaf, then those off the tree
static unsigned char* put_off;  // per body: its walk met a zero distance on an axis

static int cell_capacity;
static int cell_count;
static TreeCell* tree;
static Cell* cells;
static int* cell_links;
static int* rank_of;
static int* visit_order;  // per renumbered cell: its number as built
static int* pending;
static double *pending_x0, *pending_x1;

static int root;
static double root_x0, root_y0, root_x1, root_y1;

static unsigned long heap_end;

static void* reserve(unsigned long bytes) {
    unsigned long at = (heap_end + 7) & ~7ul;
    unsigned long end = at + bytes;
    unsigned long have = __builtin_wasm_memory_size(0) * PAGE;
    if (end > have && __builtin_wasm_memory_grow(0, (end - have + PAGE - 1) / PAGE) < 0) return 0;
    heap_end = end;
    return (void*)at;
}

/** Room for n bodies; gives the address of x (then y, vx, vy), or 0 when memory runs out. */
double* bodies_reserve(int n) {
    heap_end = (unsigned long)&__heap_base;
    body_count = n;
    xs = reserve(8ul * n);
    ys = reserve(8ul * n);
    vxs = reserve(8ul * n);
    vys = reserve(8ul * n);
    next_point = reserve(4ul * n);
    walk_order = reserve(4ul * n);
    put_off = reserve(n + 1ul);
    if (!xs || !ys || !vxs || !vys || !next_point || !walk_order || !put_off) return 0;
    for (int i = 0; i < n; i++) walk_order[i] = i;
    cell_capacity = 0;
    return xs;
}

/** Room for `capacity` cells, keeping the tree built so far. */
static int grow_cells(int capacity) {
    TreeCell* kept = tree;
    int kept_count = cell_count;
    // The new arrays go after the old ones so that the tree can be copied over.
    TreeCell* grown = reserve(sizeof(TreeCell) * (unsigned long)capacity);
    Cell* grown_cells = reserve(sizeof(Cell) * (unsigned long)capacity);
    int* grown_links = reserve(4ul * capacity);
    int* grown_rank = reserve(4ul * capacity);
    int* grown_visit = reserve(4ul * capacity);
    // A walk of the tree holds at most three waiting siblings per level besides the cell it is in.
    int* grown_pending = reserve(4ul * (3ul * capacity + 4));
    double* grown_x0 = reserve(8ul * (3ul * capacity + 4));
    double* grown_x1 = reserve(8ul * (3ul * capacity + 4));
    if (!grown_x1) return 0;
    for (int c = 0; c < kept_count; c++) grown[c] = kept[c];
    tree = grown;
    cells = grown_cells;
    cell_links = grown_links;
    rank_of = grown_rank;
    visit_order = grown_visit;
    pending = grown_pending;
    pending_x0 = grown_x0;
    pending_x1 = grown_x1;
    cell_capacity = capacity;
    return 1;
}

static int new_cell(int head) {
    if (cell_count == cell_capacity && !grow_cells(cell_capacity < 64 ? 64 : 2 * cell_capacity)) return NONE;
    TreeCell* cell = &tree[cell_count];
    cell->head = head;
    for (int q = 0; q < 4; q++) cell->child[q] = NONE;
    return cell_count++;
}

static int is_nan(double value) {
    return value != value;
}

/** d3-quadtree's `cover` of the points' extent, from an empty tree. */
static void cover(double x0, double y0, double x1, double y1) {
    root_x0 = __builtin_floor(x0);
    root_x1 = root_x0 + 1;
    root_y0 = __builtin_floor(y0);
    root_y1 = root_y0 + 1;
    double z = root_x1 - root_x0;
    if (z == 0 || is_nan(z)) z = 1;
    while (root_x0 > x1 || x1 >= root_x1 || root_y0 > y1 || y1 >= root_y1) {
        int quadrant = ((y1 < root_y0) << 1) | (x1 < root_x0);
        z *= 2;
        if (quadrant == 0) {
            root_x1 = root_x0 + z;
            root_y1 = root_y0 + z;
        } else if (quadrant == 1) {
            root_x0 = root_x1 - z;
            root_y1 = root_y0 + z;
        } else if (quadrant == 2) {
            root_x1 = root_x0 + z;
            root_y0 = root_y1 - z;
        } else {
            root_x0 = root_x1 - z;
            root_y0 = root_y1 - z;
        }
    }
}

/** The box an insertion narrows, and the last halving's middle. */
typedef struct {
    double x0, y0, x1, y1, xm, ym;
} Box;

/** Narrows the box to the quadrant of (x, y), d3-quadtree's way, and gives that quadrant. */
static int halve(Box* box, double x, double y) {
    double xm = (box->x0 + box->x1) / 2;
    double ym = (box->y0 + box->y1) / 2;
    int right = x >= xm;
    int bottom = y >= ym;
    if (right)
        box->x0 = xm;
    else
        box->x1 = xm;
    if (bottom)
        box->y0 = ym;
    else
        box->y1 = ym;
    box->xm = xm;
    box->ym = ym;
    return (bottom << 1) | right;
}

/** d3-quadtree's `add` of one point; 0 when memory runs out. */
static int add(int point) {
    double x = xs[point];
    double y = ys[point];
    next_point[point] = NONE;
    if (is_nan(x) || is_nan(y)) return 1;
    if (root == NONE) return (root = new_cell(point)) != NONE;
    Box box = {root_x0, root_y0, root_x1, root_y1, 0, 0};
    int parent = NONE;
    int quadrant = 0;
    int node = root;
    while (tree[node].head == NONE) {
        parent = node;
        quadrant = halve(&box, x, y);
        node = tree[parent].child[quadrant];
        if (node == NONE) {
            int leaf = new_cell(point);
            if (leaf == NONE) return 0;
            tree[parent].child[quadrant] = leaf;
            return 1;
        }
    }
    int held = tree[node].head;
    double xp = xs[held];
    double yp = ys[held];
    if (x == xp && y == yp) {
        next_point[point] = held;
        tree[node].head = point;
        return 1;
    }
    int other;
    do {
        int inner = new_cell(NONE);
        if (inner == NONE) return 0;
        if (parent == NONE)
            root = inner;
        else
            tree[parent].child[quadrant] = inner;
        parent = inner;
        quadrant = halve(&box, x, y);
        other = ((yp >= box.ym) << 1) | (xp >= box.xm);
    } while (quadrant == other);
    int leaf = new_cell(point);
    if (leaf == NONE) return 0;
    tree[parent].child[other] = node;
    tree[parent].child[quadrant] = leaf;
    return 1;
}

static int build_tree(void) {
    cell_count = 0;
    root = NONE;
    double x0 = __builtin_inf(), y0 = __builtin_inf(), x1 = -__builtin_inf(), y1 = -__builtin_inf();
    for (int i = 0; i < body_count; i++) {
        double x = xs[i], y = ys[i];
        if (is_nan(x) || is_nan(y)) continue;
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
    }
    if (x0 > x1 || y0 > y1) {
        for (int i = 0; i < body_count; i++) next_point[i] = NONE;
        return 1;
    }
    cover(x0, y0, x1, y1);
    // The tree does not depend on the order of insertion but for the order of
    // points on one spot, which changes no sum. The last walk's order puts
    // neighbours in space one after another, whose insertions take the same path.
    for (int k = 0; k < body_count; k++)
        if (!add(walk_order[k])) return 0;
    return 1;
}

/** The first cell after the subtree of a renumbered cell: a leaf's is the next one. */
static int after_of(int at) {
    const int link = cell_links[at];
    return link >= 0 ? at + 1 : ~link;
}

/**
 * Renumbers the cells in the order the walks visit them (so that a walk is
 * one forward scan), giving each its width test and the first cell after its
 * subtree, its summed strength and its centre of strength.
 */
static void accumulate(double strength, double theta2) {
    int size = 0;
    int top = 0;
    pending[top] = root;
    pending_x0[top] = root_x0;
    pending_x1[top++] = root_x1;
    while (top > 0) {
        top -= 1;
        int cell = pending[top];
        double x0 = pending_x0[top];
        double x1 = pending_x1[top];
        double w = x1 - x0;
        cells[size].far2 = (w * w) / theta2;
        cell_links[size] = tree[cell].head;
        visit_order[size] = cell;
        rank_of[cell] = size++;
        if (tree[cell].head != NONE) continue;
        double xm = (x0 + x1) / 2;
        for (int q = 3; q >= 0; q--) {
            int child = tree[cell].child[q];
            if (child == NONE) continue;
            pending[top] = child;
            pending_x0[top] = q & 1 ? xm : x0;
            pending_x1[top++] = q & 1 ? x1 : xm;
        }
    }
    // A cell's children follow it in visiting order: from the last cell back, each is summed before its parent.
    for (int rank = size - 1; rank >= 0; rank--) {
        Cell* cell = &cells[rank];
        const TreeCell* built = &tree[visit_order[rank]];
        int point = cell_links[rank];
        double sum = 0;
        if (point == NONE) {
            double weight = 0, x = 0, y = 0;
            for (int q = 0; q < 4; q++) {
                if (built->child[q] == NONE) continue;
                const int child_rank = rank_of[built->child[q]];
                const Cell* child = &cells[child_rank];
                // The last child's subtree ends the cell's.
                cell_links[rank] = ~after_of(child_rank);
                double value = child->value;
                double c = __builtin_fabs(value);
                if (!(c != 0) || is_nan(c)) continue;
                sum += value;
                weight += c;
                x += c * child->x;
                y += c * child->y;
            }
            cell->x = x / weight;
            cell->y = y / weight;
        } else {
            cell->x = xs[point];
            cell->y = ys[point];
            do sum += strength;
            while ((point = next_point[point]) != NONE);
        }
        cell->value = sum;
    }
}

/**
 * d3's way with a distance of zero on an axis (a tiny random one) and one
 * under the minimum distance of 1 (its square root of minimum² × l).
 */
static double apart(double* x, double* y, double l) {
    if (*x == 0) {
        *x = (random_value() - 0.5) * 1e-6;
        l += *x * *x;
    }
    if (*y == 0) {
        *y = (random_value() - 0.5) * 1e-6;
        l += *y * *y;
    }
    if (l < 1) l = __builtin_sqrt(l);
    return l;
}

/**
 * The pull of every cell on body i, visiting cells as d3-quadtree's `visit`
 * does. Unless it may draw from the random source, the walk gives up where
 * d3 would draw (0, the body untouched).
 */
static int walk(int i, double alpha, double strength, double max_distance2, int may_draw) {
    const double node_x = xs[i], node_y = ys[i];
    double vx = vxs[i], vy = vys[i];
    const double point_pull = strength * alpha;
    int at = 0;
    while (at < cell_count) {
        const Cell* cell = &cells[at];
        const int link = cell_links[at];
        const double value = cell->value;
        if (!(value != 0) || is_nan(value)) {
            at = link >= 0 ? at + 1 : ~link;
            continue;
        }
        double x = cell->x - node_x;
        double y = cell->y - node_y;
        double l = x * x + y * y;
        if (cell->far2 < l) {
            if (l < max_distance2) {
                if (x == 0 || y == 0 || l < 1) {
                    if (!may_draw && (x == 0 || y == 0)) return 0;
                    l = apart(&x, &y, l);
                }
                vx += (x * value * alpha) / l;
                vy += (y * value * alpha) / l;
            }
            at = link >= 0 ? at + 1 : ~link;
            continue;
        }
        at += 1;
        if (link < 0) continue;
        const int head = link;
        if (l >= max_distance2) continue;
        if ((head != i || next_point[head] != NONE) && (x == 0 || y == 0 || l < 1)) {
            if (!may_draw && (x == 0 || y == 0)) return 0;
            l = apart(&x, &y, l);
        }
        int point = head;
        do
            if (point != i) {
                const double pull = point_pull / l;
                vx += x * pull;
                vy += y * pull;
            }
        while ((point = next_point[point]) != NONE);
    }
    vxs[i] = vx;
    vys[i] = vy;
    return 1;
}

/**
 * One tick of the force: adds every body's pull to vx and vy; 0 when memory
 * runs out. The bodies of the tree are walked leaf by leaf in visiting order,
 * so that neighbours in space, whose walks take nearly the same turns, follow
 * one another; then those off the tree (without a position), which meet no
 * zero distance. Only a walk that meets a zero distance on an axis draws from
 * the random source: those walks run again last, in body order, so that the
 * draws come in d3's order.
 */
int many_body(double alpha, double strength, double theta2, double max_distance2) {
    if (!build_tree()) return 0;
    if (root == NONE) return 1;
    accumulate(strength, theta2);
    int count = 0;
    for (int at = 0; at < cell_count; at++) {
        int point = cell_links[at];
        if (point < 0) continue;
        do walk_order[count++] = point;
        while ((point = next_point[point]) != NONE);
    }
    for (int i = 0; i < body_count; i++)
        if (is_nan(xs[i]) || is_nan(ys[i])) walk_order[count++] = i;
    for (int k = 0; k < count; k++) {
        int body = walk_order[k];
        put_off[body] = !walk(body, alpha, strength, max_distance2, 0);
    }
    for (int i = 0; i < body_count; i++)
        if (put_off[i]) walk(i, alpha, strength, max_distance2, 1);
    return 1;
}
