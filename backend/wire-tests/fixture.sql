-- The wire tests' own schema: small, but with every shape the REST cases need
-- (two foreign keys to one table, to-many and to-one embeds, arrays, JSON,
-- text search, an owner-only table under RLS, functions).
create table public.wire_authors (id int primary key, name text not null, country text);
create table public.wire_books (
  id int primary key,
  title text not null,
  author_id int references public.wire_authors (id),
  editor_id int references public.wire_authors (id),
  price numeric,
  tags text[],
  meta jsonb,
  published date
);
create table public.wire_reviews (id serial primary key, book_id int not null references public.wire_books (id), stars int, body text);
create table public.wire_items (sku text primary key, qty int not null default 0, label text);
create table public.wire_notes (
  id uuid primary key default extensions.gen_random_uuid(),
  owner_id uuid not null default auth.uid(),
  body text
);

create policy read_all on public.wire_authors for select using (true);
create policy read_all on public.wire_books for select using (true);
create policy read_all on public.wire_reviews for select using (true);
create policy write_reviews on public.wire_reviews for all to authenticated using (true) with check (true);
create policy anyone on public.wire_items for all using (true) with check (true);
create policy own_notes on public.wire_notes for all to authenticated
  using (owner_id = auth.uid()) with check (owner_id = auth.uid());

insert into public.wire_authors values (1, 'Calvino', 'IT'), (2, 'Eco', 'IT'), (3, 'Borges', 'AR'), (4, 'Nobody', null);
insert into public.wire_books values
  (1, 'Il barone rampante', 1, 2, 12.5, '{classic,novel}', '{"pages": 280, "lang": {"code": "it"}}', '1957-01-01'),
  (2, 'Le città invisibili', 1, null, 10, '{novel}', '{"pages": 170, "lang": {"code": "it"}}', '1972-01-01'),
  (3, 'Il nome della rosa', 2, 1, 15, '{mystery,novel}', '{"pages": 500, "lang": {"code": "it"}}', '1980-01-01'),
  (4, 'Ficciones', 3, null, null, '{stories}', '{"pages": 200, "lang": {"code": "es"}}', '1944-01-01'),
  (5, 'El Aleph', 3, 2, 9.5, null, null, null);
insert into public.wire_reviews (book_id, stars, body) values (1, 5, 'great'), (1, 3, 'ok'), (3, 4, 'dense'), (4, 5, 'short');

create function public.wire_add_numbers(a int, b int default 10) returns int language sql immutable as $$ select a + b $$;
create function public.wire_books_by(author int) returns setof public.wire_books language sql stable as
  $$ select * from public.wire_books where author_id = author order by id $$;
create function public.wire_whoami() returns uuid language sql stable as $$ select auth.uid() $$;
-- which database session answered, for the tests of connection reuse
create function public.wire_backend_pid() returns int language sql stable as $$ select pg_backend_pid() $$;
create function public.wire_echo(payload jsonb, tags text[] default '{}') returns jsonb language sql immutable as
  $$ select jsonb_build_object('payload', payload, 'tags', to_jsonb(tags)) $$;
create function public.wire_fail_with(message text) returns void language plpgsql as
  $$ begin raise exception '%', message using hint = 'from the test'; end $$;
create function public.wire_book_stats(min_stars int default 0)
  returns table (book_id int, reviews bigint, best int) language sql stable as
  $$ select book_id, count(*), max(stars) from public.wire_reviews where stars >= min_stars group by book_id $$;
create function public.wire_first_book() returns public.wire_books language sql stable as
  $$ select * from public.wire_books order by id limit 1 $$;
create function public.wire_no_book() returns public.wire_books language sql stable as
  $$ select * from public.wire_books where false $$;

-- Realtime: a published table whose rows only their owner may see, and
-- private channel topics the policies of realtime.messages open.
create table public.wire_feed (
  id serial primary key,
  owner_id uuid not null,
  room text,
  body text
);
create policy own_feed on public.wire_feed for select to authenticated using (owner_id = auth.uid());
alter publication supabase_realtime add table public.wire_feed;
-- A published table whose rows are seen through another table's rows,
-- written in the same transaction (a circle and its first post).
create table public.wire_circles (id serial primary key, member_id uuid not null);
create table public.wire_circle_posts (
  id serial primary key,
  circle_id int not null references public.wire_circles (id),
  body text
);
create policy own_circles on public.wire_circles for select to authenticated using (member_id = auth.uid());
create policy circle_posts on public.wire_circle_posts for select to authenticated
  using (exists (select 1 from public.wire_circles c where c.id = circle_id and c.member_id = auth.uid()));
alter publication supabase_realtime add table public.wire_circle_posts;
create function public.wire_open_circle(p_member uuid, p_body text) returns int language sql volatile as
  $$ with circle as (insert into public.wire_circles (member_id) values (p_member) returning id)
     insert into public.wire_circle_posts (circle_id, body) select id, p_body from circle returning id $$;
-- unpublished: a large transaction on it passes through the change stream unheard
create table public.wire_bulk (id int primary key, body text not null);

create policy wire_private_read on realtime.messages for select to authenticated
  using (realtime.topic() like 'wire-private:%');
create policy wire_private_write on realtime.messages for insert to authenticated
  with check (realtime.topic() like 'wire-private:rw-%');

-- Server behaviour: a function that writes (refused by GET) and one that
-- takes its time (a request in flight while the server stops).
create function public.wire_bump(label text) returns int language sql volatile as
  $$ insert into public.wire_items (sku, label) values ('bump-' || label, label) returning qty $$;
create function public.wire_slow(seconds float8) returns text language sql volatile as
  $$ select 'done' from pg_sleep(seconds) $$;
-- the caller, answered after a while: requests queued behind a slow one
create function public.wire_whoami_after(seconds float8) returns uuid language sql stable as
  $$ select auth.uid() from pg_sleep(seconds) $$;

-- A table that references itself: a boss above, the staff below.
create table public.wire_staff (id int primary key, name text not null, boss_id int references public.wire_staff (id));
insert into public.wire_staff values (1, 'Ada', null), (2, 'Bea', 1), (3, 'Cy', 1), (4, 'Dan', 2);
create policy read_all on public.wire_staff for select using (true);

-- A second schema the server serves (rest_schemas), chosen by profile headers.
create schema wire_api;
grant usage on schema wire_api to anon, authenticated, service_role;
create table wire_api.wire_things (id int primary key, name text not null);
grant all on wire_api.wire_things to anon, authenticated, service_role;
insert into wire_api.wire_things values (1, 'only in wire_api');
create table public.wire_things (id int primary key, name text not null);
insert into public.wire_things values (1, 'in public');
create policy read_all on public.wire_things for select using (true);
notify pgrst, 'reload schema';

-- Many-to-many through a junction whose primary key holds both keys; a view
-- over a table, which takes part in the table's relationships; a computed
-- field and a computed relationship (functions of a row).
create table public.wire_shelves (id int primary key, name text not null);
create table public.wire_shelf_books (
  shelf_id int references public.wire_shelves (id),
  book_id int references public.wire_books (id),
  primary key (shelf_id, book_id)
);
insert into public.wire_shelves values (1, 'favourites'), (2, 'to read');
insert into public.wire_shelf_books values (1, 1), (1, 3), (2, 4);
create policy read_all on public.wire_shelves for select using (true);
create policy read_all on public.wire_shelf_books for select using (true);
create view public.wire_book_titles as select id, title, author_id from public.wire_books;
create function public.wire_label(public.wire_books) returns text language sql stable as
  $$ select $1.title || ' (' || $1.id || ')' $$;
create function public.wire_best_review(public.wire_books) returns setof public.wire_reviews rows 1 language sql stable as
  $$ select * from public.wire_reviews where book_id = $1.id order by stars desc, id limit 1 $$;
notify pgrst, 'reload schema';
