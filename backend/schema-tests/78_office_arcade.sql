-- The arcade's engine: only people seated at the table play, moves out of
-- turn or from an older revision are refused, the word being drawn reaches
-- its drawer alone, deadlines play out on the next call, scores and the
-- weekly ranking follow the rules, and another account sees nothing.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bob', 'carol');
select tests.new_account('Beta', 'dan');
select tests.read_as('alice', format('select office_get_structure(%L)::text', tests.account('Alfa')));

-- An arcade table in the open space; alice and bob sit at it, carol does not.
update office_presentation_documents
set value = value || '[{"id": "arcade-t1", "type": "arcade", "x": 320, "y": 220}]'::jsonb
where kind = 'furniture' and room_id = (select id from office_rooms where name = 'Open space');
create function pg_temp.sit(p_who text, p_seat text) returns void language plpgsql as $$
begin
  perform tests.read_as(p_who, format('select office_enter_room(%L, %L)::text',
    (select id from office_rooms where name = 'Open space'), md5(p_who)::uuid));
  perform tests.read_as(p_who, format('select office_set_session_seat(%L, %L, null)::text', md5(p_who)::uuid, p_seat));
end $$;
select pg_temp.sit('alice', 'arcade-t1:0'), pg_temp.sit('bob', 'arcade-t1:1');

-- One arcade call as someone; the known round and revision are added from the stored match.
create function pg_temp.play(p_who text, p_action text, p_payload jsonb default '{}') returns jsonb
language sql as $$
  select tests.read_as(p_who, format('select office_arcade(%L, %L, %L, %L, %L)::text', tests.account('Alfa'),
    'arcade-t1', p_action, (select id from office_games order by created_at desc limit 1),
    p_payload || coalesce((select jsonb_build_object('round', round, 'revision', revision)
                           from office_games order by created_at desc limit 1), '{}')))::jsonb $$;
create function pg_temp.call_sql(p_action text, p_payload jsonb default '{}') returns text language sql as $$
  select format('select office_arcade(%L, %L, %L, %L, %L)', tests.account('Alfa'), 'arcade-t1', p_action,
    (select id from office_games order by created_at desc limit 1),
    p_payload || coalesce((select jsonb_build_object('round', round, 'revision', revision)
                           from office_games order by created_at desc limit 1), '{}')) $$;
create function pg_temp.game() returns office_games language sql as $$
  select * from office_games order by created_at desc limit 1 $$;
-- Lets the current move's deadline pass.
create function pg_temp.expire() returns void language sql as $$
  update office_games set deadline = now() - interval '1 second' where id = (pg_temp.game()).id $$;

select is(pg_temp.play('alice', 'sync') -> 'match', 'null'::jsonb, 'an empty table has no match');
select tests.refused('carol', pg_temp.call_sql('create', '{"kind": "memory"}'), 'OG017',
  'Siediti al tavolo da gioco per giocare.', 'someone not seated at the table cannot open a match');
select tests.refused('dan', pg_temp.call_sql('sync'), '42501', 'Non fai parte di questo account.',
  'another account cannot even look at the table');

-- Memory: turns and revisions.
select is(pg_temp.play('alice', 'create', '{"kind": "memory"}') #>> '{match,status}', 'lobby', 'alice opens a lobby');
select tests.refused('alice', pg_temp.call_sql('start'), 'OG020', 'Servono almeno due giocatori.',
  'one player cannot start');
select tests.refused('carol', pg_temp.call_sql('join'), 'OG017', 'Siediti al tavolo da gioco per giocare.',
  'carol cannot join without sitting there');
select is(jsonb_array_length(pg_temp.play('bob', 'join') #> '{match,players}'), 2, 'bob joins');
select tests.refused('bob', pg_temp.call_sql('start'), 'OG019', 'Solo l’host può far partire la sfida.',
  'only the host starts');
select is(pg_temp.play('alice', 'start') #>> '{match,status}', 'playing', 'alice starts the match');
select is(tests.read_as('dan', 'select count(*)::text from office_games'), '0', 'another account reads no match');
select tests.refused('bob', pg_temp.call_sql('flip', '{"card": 0}'), 'OG005', 'Non è il tuo turno.',
  'bob cannot move out of turn');
select tests.refused('alice', format('select office_arcade(%L, %L, %L, %L, %L)', tests.account('Alfa'), 'arcade-t1',
  'flip', (pg_temp.game()).id, jsonb_build_object('card', 0, 'round', 0, 'revision', (pg_temp.game()).revision - 1)),
  'OG002', 'La partita è cambiata nel frattempo. Riprova.', 'a move from an older revision is refused');
select is((pg_temp.game()).state::text like '%symbol%', false, 'the stored match shows no card before it is turned');
select is(pg_temp.play('alice', 'flip', '{"card": 3}') #>> '{match,state,flipped,0,index}', '3', 'alice turns a card');
select tests.refused('alice', pg_temp.call_sql('flip', '{"card": 3}'), 'OG007', 'Questa carta non si può girare.',
  'the same card cannot be turned twice');
select tests.refused('bob', 'select count(*) from private.office_game_secrets', '42501', null,
  'a player cannot read the hidden layout');
select pg_temp.expire();
select is((pg_temp.play('bob', 'sync') #>> '{match,turn}')::int, 1, 'a missed deadline passes the turn to bob');
select is(pg_temp.play('alice', 'leave') #>> '{match,status}', 'cancelled', 'leaving a running match cancels it');
select is((select count(*)::int from office_game_results), 0, 'a cancelled match gives no points');

-- Draw: the word goes to the drawer alone.
select pg_temp.play('alice', 'create', '{"kind": "draw"}');
select pg_temp.play('bob', 'join');
select is(pg_temp.play('alice', 'start') ->> 'secret_word' is not null, true, 'the drawer gets the word');
create temp table word as select data -> 'words' ->> 0 as word from private.office_game_secrets
  where game_id = (pg_temp.game()).id;
grant select on word to authenticated;
select is(pg_temp.play('bob', 'sync') ->> 'secret_word', null, 'the guesser does not');
select is(tests.read_as('bob', 'select state::text from office_games where status = ''playing''')
          like '%"' || (select word from word) || '"%', false, 'nor can the guesser read it from the table');
select is((pg_temp.play('bob', 'sync') #>> '{match,state,letters}')::int, length((select word from word)),
  'the guesser sees how many letters it has');
select tests.refused('bob', pg_temp.call_sql('stroke', '{"stroke": {"color": "#243047", "width": 3, "points": [[0, 0]]}}'),
  'OG005', 'Non è il tuo turno.', 'only the drawer draws');
select tests.refused('alice', pg_temp.call_sql('stroke', jsonb_build_object('stroke', jsonb_build_object(
  'color', '#243047', 'width', 3, 'points', (select jsonb_agg(jsonb_build_array(0.5, 0.5)) from generate_series(1, 101))))),
  'OG015', 'Tratto non valido.', 'a stroke of 101 points is refused');
select tests.refused('alice', pg_temp.call_sql('stroke', '{"stroke": {"color": "#123456", "width": 3, "points": [[0, 0]]}}'),
  'OG015', 'Tratto non valido.', 'a colour outside the palette is refused');
select tests.refused('alice', pg_temp.call_sql('stroke', '{"stroke": {"color": "#243047", "width": 3, "points": [[0, 1.5]]}}'),
  'OG015', 'Tratto non valido.', 'a point outside the board is refused');
select is(jsonb_array_length(pg_temp.play('alice', 'stroke',
  '{"stroke": {"color": "#ef476f", "width": 7, "points": [[0.1, 0.2], [0.3, 0.4]]}}') #> '{match,state,strokes}'), 1,
  'a stroke in bounds is kept');
select tests.refused('alice', pg_temp.call_sql('guess', '{"guess": "casa"}'), 'OG014', 'Chi disegna non indovina.',
  'the drawer cannot guess');
select is(pg_temp.play('bob', 'guess', jsonb_build_object('guess', '  ' || upper((select word from word)) || ' '))
          #>> '{match,state,phase}', 'reveal', 'the right guess, in any case, ends the drawing');
select is((select scores from office_games where id = (pg_temp.game()).id), array[50, 100],
  'the guesser takes 100 points and the drawer 50');
select pg_temp.expire();
select is((pg_temp.play('bob', 'sync') #>> '{match,turn}')::int, 1, 'after the reveal bob draws');
select pg_temp.expire();
select is(pg_temp.play('alice', 'sync') #>> '{match,state,phase}', 'reveal', 'nobody guessed in time: the word is shown');
select pg_temp.expire();
select is(pg_temp.play('alice', 'sync') #>> '{match,status}', 'finished', 'after every drawer the match is finished');
select is(array(select user_id::text || ':' || rank || ':' || points from office_game_results order by rank),
  array[tests.uid('bob') || ':1:10', tests.uid('alice') || ':2:6'], 'ranks give 10 and 6 points');
select is(tests.read_as('alice', format('select office_arcade_leaderboard(%L, null, true) -> 0 ->> ''user_id''',
  tests.account('Alfa'))), tests.uid('bob')::text, 'bob leads this week''s ranking');
select is(tests.read_as('alice', format('select office_arcade_leaderboard(%L, ''draw'', false) -> 1 ->> ''best''',
  tests.account('Alfa'))), '50', 'the ranking keeps the best score');
update office_game_results set finished_at = date_trunc('week', now() at time zone 'Europe/Rome')
  at time zone 'Europe/Rome' - interval '1 minute';
select is(tests.read_as('alice', format('select jsonb_array_length(office_arcade_leaderboard(%L, null, true))::text',
  tests.account('Alfa'))), '0', 'a match of Sunday night, Italian time, is not in this week''s ranking');
select is(tests.read_as('dan', 'select count(*)::text from office_game_results'), '0',
  'another account reads no result');
select tests.refused('dan', format('select office_arcade_leaderboard(%L, null, false)', tests.account('Alfa')),
  '42501', 'Non fai parte di questo account.', 'nor the ranking');

-- Words: the syllable, the vocabulary, accents and repeats.
select pg_temp.play('alice', 'create', '{"kind": "words"}');
select pg_temp.play('bob', 'join');
select pg_temp.play('alice', 'start');
update office_games set state = state || '{"syllable": "ca"}' where id = (pg_temp.game()).id;
select tests.refused('alice', pg_temp.call_sql('word', '{"word": "mela"}'), 'OG011', 'La parola non contiene la sillaba.',
  'a word without the syllable is refused');
select tests.refused('alice', pg_temp.call_sql('word', '{"word": "cazzabubbola"}'), 'OG013',
  'Parola non trovata nel vocabolario del gioco.', 'a word outside the vocabulary is refused');
select tests.refused('alice', pg_temp.call_sql('word', '{"word": "ca"}'), 'OG010',
  'Scrivi una parola di almeno 3 lettere, senza spazi né numeri.', 'two letters are too few');
select is(pg_temp.play('alice', 'word', '{"word": "CAFFÈ"}') #>> '{match,state,used,0}', 'caffe',
  'accents count as plain vowels');
update office_games set state = state || '{"syllable": "ca"}' where id = (pg_temp.game()).id;
select tests.refused('bob', pg_temp.call_sql('word', '{"word": "caffe"}'), 'OG012', 'Questa parola è già stata usata.',
  'a word is used once');
select is((select scores from office_games where id = (pg_temp.game()).id), array[10, 0], 'a good word is worth 10');

-- Quiz: one answer each, scored at the reveal.
update office_games set status = 'cancelled' where id = (pg_temp.game()).id;
select pg_temp.play('alice', 'create', '{"kind": "quiz"}');
select pg_temp.play('bob', 'join');
select pg_temp.play('alice', 'start');
select is((pg_temp.game()).state ? 'answer', false, 'the answer is hidden while people answer');
select pg_temp.play('alice', 'answer', jsonb_build_object('answer', (select (data -> 'questions' -> 0 ->> 'answer')::int
  from private.office_game_secrets where game_id = (pg_temp.game()).id)));
select tests.refused('alice', pg_temp.call_sql('answer', '{"answer": 1}'), 'OG009', 'Hai già risposto a questa domanda.',
  'one answer per question');
select is(pg_temp.play('bob', 'answer', jsonb_build_object('answer', (select ((data -> 'questions' -> 0 ->> 'answer')::int + 1) % 4
  from private.office_game_secrets where game_id = (pg_temp.game()).id))) #>> '{match,state,phase}', 'reveal',
  'the last answer reveals the right one');
select ok((select scores[1] between 100 and 150 and scores[2] = 0 from office_games where id = (pg_temp.game()).id),
  'the right answer earns 100 plus up to 50 for speed, the wrong one nothing');

select * from finish();
rollback;
