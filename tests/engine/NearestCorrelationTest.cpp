#include "engine/NearestCorrelation.h"

#include <Eigen/Core>
#include <Eigen/Eigenvalues>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tillwise {
namespace {

TMatrix FromRows(const std::vector<std::vector<double>>& rows) {
    const int n = static_cast<int>(rows.size());
    TMatrix m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m[i][j] = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    return m;
}

// Block s..e of m, indexed from 0.
TMatrix Block(const TMatrix& m, int s, int e) {
    TMatrix block(e - s + 1, e - s + 1);
    for (int i = s; i <= e; ++i)
        for (int j = s; j <= e; ++j)
            block[i - s][j - s] = m[i][j];
    return block;
}

void ExpectCorrelationMatrix(const TMatrix& m) {
    for (int i = 0; i < m.Rows(); ++i) {
        EXPECT_EQ(m[i][i], 1.0) << i;
        for (int j = 0; j < m.Rows(); ++j)
            EXPECT_EQ(m[i][j], m[j][i]) << i << "," << j;
    }
    EXPECT_GE(SmallestEigenvalue(m), -1e-12);
}

// An independent reference: alternating projections with Dykstra's correction between the
// semidefinite cone and the affine set of matrices with unit diagonal whose tied variables
// (same group number) stay tied, run to a tight tolerance. Slow, but another method.
TMatrix DykstraNearestCorrelation(const TMatrix& target, const std::vector<int>& groups) {
    const int n = target.Rows();
    Eigen::MatrixXd Y(n, n), correction = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            Y(i, j) = target[i][j];
    auto group = [&](int i) { return groups[static_cast<std::size_t>(i)]; };
    const int groupCount = *std::max_element(groups.begin(), groups.end()) + 1;
    for (int iteration = 0; iteration < 200000; ++iteration) {
        const Eigen::MatrixXd R = Y - correction;
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(R);
        const Eigen::MatrixXd X = eigen.eigenvectors() *
                                  eigen.eigenvalues().cwiseMax(0.0).asDiagonal() *
                                  eigen.eigenvectors().transpose();
        correction = X - R;
        // The affine projection: each block between two groups takes its mean, ties become 1.
        Eigen::MatrixXd sums = Eigen::MatrixXd::Zero(groupCount, groupCount);
        Eigen::MatrixXd counts = Eigen::MatrixXd::Zero(groupCount, groupCount);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                sums(group(i), group(j)) += X(i, j);
                counts(group(i), group(j)) += 1;
            }
        Eigen::MatrixXd next(n, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                next(i, j) = group(i) == group(j)
                                 ? 1.0
                                 : sums(group(i), group(j)) / counts(group(i), group(j));
        const double change = (next - Y).norm();
        Y = next;
        if (change < 1e-13)
            break;
    }
    TMatrix result(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            result[i][j] = Y(i, j);
    return result;
}

TEST(NearestCorrelationMatrix, ThePublishedThreeByThreeExample) {
    // Unit diagonal, 1 between variables 1-2 and 2-3, 0 between 1-3: no correlation matrix.
    const TMatrix target = FromRows({{1, 1, 0}, {1, 1, 1}, {0, 1, 1}});
    const TMatrix nearest = NearestCorrelationMatrix(target);
    ExpectCorrelationMatrix(nearest);
    EXPECT_NEAR(nearest[0][1], 0.7607, 5e-5);
    EXPECT_NEAR(nearest[1][2], 0.7607, 5e-5);
    EXPECT_NEAR(nearest[0][2], 0.1573, 5e-5);

    // The repair of the same block inside a larger matrix: the same values (its eigenvalue floor
    // moves them by about 1e-8), nothing outside the block touched.
    TMatrix A(5, 5);
    A[0][0] = 7;
    A[4][4] = 1;
    A[4][1] = A[1][4] = 0.25;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            A[1 + i][1 + j] = target[i][j];
    const double change = RepairCorrelationBlock(A, 1, 3);
    const TMatrix block = Block(A, 1, 3);
    ExpectCorrelationMatrix(block);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(block[i][j], nearest[i][j], 1e-7) << i << "," << j;
    EXPECT_NEAR(change, 1 - nearest[0][1], 1e-7);
    EXPECT_GE(SmallestEigenvalue(block), 0.5 * kRepairEigenvalueFloor);
    EXPECT_EQ(A[0][0], 7.0);
    EXPECT_EQ(A[4][1], 0.25);
    EXPECT_EQ(A[1][4], 0.25);
}

TEST(NearestCorrelationMatrix, AgreesWithAlternatingProjections) {
    // Pairwise entries that no set of six variables can have together.
    const TMatrix target = FromRows({{1, 0.9, 0.7, -0.8, 0.3, 0.95},
                                     {0.9, 1, -0.6, 0.5, 0.9, 0.2},
                                     {0.7, -0.6, 1, 0.9, -0.4, 0.8},
                                     {-0.8, 0.5, 0.9, 1, 0.7, -0.9},
                                     {0.3, 0.9, -0.4, 0.7, 1, 0.6},
                                     {0.95, 0.2, 0.8, -0.9, 0.6, 1}});
    ASSERT_LT(SmallestEigenvalue(target), -0.5);
    const TMatrix nearest = NearestCorrelationMatrix(target);
    ExpectCorrelationMatrix(nearest);
    const TMatrix reference = DykstraNearestCorrelation(target, {0, 1, 2, 3, 4, 5});
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_NEAR(nearest[i][j], reference[i][j], 1e-7) << i << "," << j;
}

// A target of groups of variables: variables of one group correlate `within` (1: tied, like the
// prices of two fields of one crop; below 1: alike, like the yields of two fields of one crop),
// and members of two groups correlate between[g][h].
TMatrix GroupedTarget(const std::vector<int>& groupOf, const std::vector<double>& within,
                      const std::vector<std::vector<double>>& between) {
    const int n = static_cast<int>(groupOf.size());
    TMatrix m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const auto g = static_cast<std::size_t>(groupOf[static_cast<std::size_t>(i)]);
            const auto h = static_cast<std::size_t>(groupOf[static_cast<std::size_t>(j)]);
            m[i][j] = i == j ? 1.0 : g == h ? within[g] : between[g][h];
        }
    return m;
}

TEST(RepairCorrelationBlock, TiedVariablesStayTiedAndTheRepairIsTheNearestThatKeepsThem) {
    const struct Case {
        const char* what;
        std::vector<int> groupOf;
        std::vector<double> within;
        std::vector<std::vector<double>> between;
    } cases[] = {
        {"three crops' prices: variables 1, 3, 6 tied, and 2, 5",
         {0, 1, 0, 2, 1, 0},
         {1, 1, 1},
         {{1, 0.9, -0.7}, {0.9, 1, 0.8}, {-0.7, 0.8, 1}}},
        {"three crops' yields: alike but not tied",
         {0, 1, 0, 2, 1, 0},
         {0.8, 0.6, 1},
         {{1, 0.9, -0.7}, {0.9, 1, 0.8}, {-0.7, 0.8, 1}}},
        {"two tied pairs alike in all else, and three alike variables",
         {0, 0, 1, 1, 2, 2, 2},
         {1, 1, 0.9},
         {{1, 0.2, -0.8}, {0.2, 1, -0.8}, {-0.8, -0.8, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TMatrix target = GroupedTarget(c.groupOf, c.within, c.between);
        ASSERT_LT(SmallestEigenvalue(target), -0.01);
        TMatrix A = target;
        const double change = RepairCorrelationBlock(A, 0, target.Rows() - 1);
        ExpectCorrelationMatrix(A);

        // The reference keeps the ties; variables that are only alike are free in it.
        std::vector<int> ties(c.groupOf.size());
        for (std::size_t i = 0; i < ties.size(); ++i)
            ties[i] = c.within[static_cast<std::size_t>(c.groupOf[i])] == 1
                          ? c.groupOf[i]
                          : static_cast<int>(c.within.size() + i);
        // Group numbers must run from 0 without gaps for the reference.
        std::vector<int> numbers(ties.size());
        std::vector<int> seen;
        for (std::size_t i = 0; i < ties.size(); ++i) {
            const auto it = std::find(seen.begin(), seen.end(), ties[i]);
            numbers[i] = static_cast<int>(it - seen.begin());
            if (it == seen.end())
                seen.push_back(ties[i]);
        }
        const TMatrix reference = DykstraNearestCorrelation(target, numbers);
        double largest = 0;
        for (int i = 0; i < target.Rows(); ++i)
            for (int j = 0; j < target.Rows(); ++j) {
                EXPECT_NEAR(A[i][j], reference[i][j], 1e-6) << i << "," << j;
                largest = std::max(largest, std::fabs(A[i][j] - target[i][j]));
                if (numbers[static_cast<std::size_t>(i)] == numbers[static_cast<std::size_t>(j)]) {
                    EXPECT_EQ(A[i][j], 1.0) << "tied " << i << "," << j;
                }
                if (c.groupOf[static_cast<std::size_t>(i)] ==
                        c.groupOf[static_cast<std::size_t>(j)] &&
                    i != j) {
                    // Alike variables stay alike: their rows agree outside the pair.
                    for (int k = 0; k < target.Rows(); ++k)
                        if (k != i && k != j) {
                            EXPECT_EQ(A[i][k], A[j][k]) << i << "," << j << " at " << k;
                        }
                }
            }
        EXPECT_EQ(change, largest);
        EXPECT_GT(change, 0.01);
    }
}

TEST(RepairCorrelationBlock, AValidBlockStaysBitForBit) {
    const double c = 1 / std::sqrt(2.0);
    const struct Case {
        const char* what;
        std::vector<std::vector<double>> rows;
    } cases[] = {
        {"positive definite", {{1, 0.6, 0.3}, {0.6, 1, -0.2}, {0.3, -0.2, 1}}},
        {"two tied variables", {{1, 1, 0.4}, {1, 1, 0.4}, {0.4, 0.4, 1}}},
        // x3 = (x1 + x2) / sqrt(2): singular, its smallest eigenvalue is 0 up to rounding.
        {"singular without ties", {{1, 0, c}, {0, 1, c}, {c, c, 1}}},
        {"one variable", {{1}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const TMatrix target = FromRows(test.rows);
        TMatrix A = target;
        EXPECT_EQ(RepairCorrelationBlock(A, 0, target.Rows() - 1), 0.0);
        for (int i = 0; i < target.Rows(); ++i)
            for (int j = 0; j < target.Rows(); ++j)
                EXPECT_EQ(A[i][j], target[i][j]) << i << "," << j;
    }
}

TEST(RepairCorrelationBlock, ReadsNoNumberAsZeroClampsAndSetsTheDiagonal) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TMatrix A = FromRows({{0.6479, nan, 1.7}, {nan, 1, 0}, {1.7, 0, 0.5}});
    // Read as {{1, 0, 1}, {0, 1, 0}, {1, 0, 1}}: a valid matrix (variables 1 and 3 tied), so
    // nothing else changes.
    EXPECT_EQ(RepairCorrelationBlock(A, 0, 2), 0.0);
    const TMatrix expected = FromRows({{1, 0, 1}, {0, 1, 0}, {1, 0, 1}});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(A[i][j], expected[i][j]) << i << "," << j;
}

TEST(NearestCorrelationMatrix, RefusesWhatItCannotSolve) {
    EXPECT_THROW(NearestCorrelationMatrix(TMatrix(2, 3)), std::invalid_argument);
    EXPECT_THROW(NearestCorrelationMatrix(TMatrix(2, 2), {1.0}), std::invalid_argument);
    EXPECT_THROW(NearestCorrelationMatrix(TMatrix(2, 2), {1.0, 0.0}), std::invalid_argument);
    EXPECT_THROW(NearestCorrelationMatrix(TMatrix(2, 2), {}, 1.0), std::invalid_argument);
}

} // namespace
} // namespace tillwise
