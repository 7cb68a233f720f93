-- The high-score board recomputed from the runs themselves, not from the server's entries: each
-- player's best verified run, the highest score and of equal ones the earliest, in rank order;
-- then the count of verified runs.
SELECT 'board|' || account_id || '|' || score
FROM (SELECT DISTINCT ON (account_id) account_id, score, id
      FROM runs
      WHERE board = 'rollway_high_score' AND status = 1
      ORDER BY account_id, score DESC, id) AS best
ORDER BY score DESC, id;
SELECT 'verified|' || count(*) FROM runs WHERE status = 1;
